/*
 * Tests the recovery destination dialog and its helpers: the volume key of a path, directory
 * creation, and the checks made when OK is pressed. CTestFolderDlg records the folder it would
 * show instead of opening a shell window. Confirm runs one modal pass: it sets the source drive,
 * types a path, records OK's state and the prompt, presses OK and cancels if the dialog stayed up.
 * Message boxes are answered from a list of button IDs in order, and their texts are checked
 * afterwards. FolderTest deletes the options file before and after each test and sets the default
 * path, so no setting carries over between tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DialogDriver.h"
#include "SelectFolderDlg.h"
#include "Settings.h"
#include "resource.h"

namespace {

const wchar_t kFolderCaption[] = L"恢复文件或文件夹";
// The box text expected when a destination can't be written or reached.
const wchar_t kReadOnly[] = L"路径只读,请选择正确的路径.";
// W is mapped to a FAT32 image (the source of a recovery) and W:\ to a writable
// folder; Q is made a substituted drive for a folder on W.
const char kSource = 'W';

// The destination dialog without the shell window: the folder it would open is recorded.
class CTestFolderDlg : public CSelectFolderDlg {
public:
    // Each path the dialog would have opened, in order; empty means no folder was shown.
    std::vector<CString> shown;

protected:
    void ShowFolder(const CString& strPath) override { shown.push_back(strPath); }
};

// What one Confirm pass saw: okEnabled and prompt are read after the path is typed and before OK
// is pressed, and stayedOpen tells whether OK left the dialog up.
struct Outcome {
    INT_PTR result = -1;
    bool okEnabled = false;
    bool stayedOpen = false;
    std::wstring prompt;
};

// Opens the dialog, puts the path in the box, presses OK and cancels if it stays open.
Outcome Confirm(CTestFolderDlg& dlg, const wchar_t* path, char source = kSource)
{
    Outcome out;
    // Set before DoModal, because the same-volume check compares the typed path with this drive;
    // callers passing 'C' keep W paths off the source volume.
    dlg.m_chSourceDrive = source;
    out.result = DriveModal(kFolderCaption, [&] { return dlg.DoModal(); },
                            [&](HWND hDlg) {
                                SetText(hDlg, IDC_FOLDER_PATH, path);
                                out.okEnabled = IsEnabled(hDlg, IDOK);
                                out.prompt = GetText(hDlg, IDC_FOLDER_PROMPT);
                                Click(hDlg, IDOK);
                                out.stayedOpen = IsOpen(hDlg);
                                // Cancel ends a dialog that refused the path, so DoModal returns
                                // instead of blocking; result then holds IDCANCEL.
                                if (out.stayedOpen) Click(hDlg, IDCANCEL);
                            });
    return out;
}

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::DeleteFileW(GetOptionsIniPath());
        // Every test starts from this default path, which the start test reads back from the path
        // box.
        SetDefaultPath(L"W:\\recovered");
    }
    void TearDown() override { ::DeleteFileW(GetOptionsIniPath()); }
    // Deletes path and all below it depth first: files are deleted, subdirectories recursed into
    // with . and .. skipped, and the directory itself removed last. Failures are ignored, so a
    // missing path does nothing.
    static void RemoveTree(const std::wstring& path)
    {
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW((path + L"\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = fd.cFileName;
                if (name == L"." || name == L"..") continue;
                std::wstring child = path + L"\\" + name;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(child);
                else
                    ::DeleteFileW(child.c_str());
            } while (::FindNextFileW(h, &fd));
            ::FindClose(h);
        }
        ::RemoveDirectoryW(path.c_str());
    }
};

TEST_F(FolderTest, VolumeKeysNameTheVolumeHoweverThePathIsWritten)
{
    ::CreateDirectoryW(L"W:\\sub", nullptr);
    // Q: now stands for W:\sub, so any path on Q must key to W's volume.
    ASSERT_TRUE(::DefineDosDeviceW(0, L"Q:", L"W:\\sub"));
    CString w = GetVolumeKey(L"W:\\");
    CString c = GetVolumeKey(L"C:\\");
    ASSERT_FALSE(w.IsEmpty());
    EXPECT_NE(w, c);
    EXPECT_EQ(GetVolumeKey(L"w:\\a\\b"), w);
    EXPECT_EQ(GetVolumeKey(L"W:"), w);
    EXPECT_EQ(GetVolumeKey(L"Q:\\x"), w);  // substituted for a folder on W
    EXPECT_EQ(GetVolumeKey(L"C:\\windows\\system32"), c);
    // 3 + 300 × 5 = 1,503 characters, far past MAX_PATH, yet the key must still be W's.
    CString longPath = L"w:\\";
    for (int i = 0; i < 300; ++i) longPath += L"abcd\\";
    EXPECT_EQ(GetVolumeKey(longPath), w);
    ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, L"Q:", nullptr);
    RemoveTree(L"W:\\sub");
}

TEST_F(FolderTest, AMissingNestedDestinationIsCreatedWhole)
{
    RemoveTree(L"W:\\out");
    CTestFolderDlg dlg;
    BoxAnswerer boxes({IDYES});
    // With 'C' as source, W is another volume, so the only box is the question whether to create
    // the missing folder.
    Outcome out = Confirm(dlg, L"W:\\out\\a\\b\\c", 'C');
    EXPECT_EQ(out.result, IDOK);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"'W:\\out\\a\\b\\c' 并不存在,要创建它吗?");
    // All three missing levels below W:\out were made in one step.
    EXPECT_NE(::GetFileAttributesW(L"W:\\out\\a\\b\\c") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(::GetFileAttributesW(L"W:\\out\\a\\b\\c"), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(dlg.shown.size(), 1u);
    EXPECT_STREQ(dlg.shown[0], L"W:\\out\\a\\b\\c");
    RemoveTree(L"W:\\out");
}

TEST_F(FolderTest, DeclinedOrFailedCreationKeepsTheDialogOpen)
{
    RemoveTree(L"W:\\declined");
    {
        CTestFolderDlg dlg;
        // No to the creation question: nothing is made, no folder is shown, and the dialog stays
        // up until Confirm cancels it.
        BoxAnswerer boxes({IDNO});
        Outcome out = Confirm(dlg, L"W:\\declined\\x", 'C');
        EXPECT_TRUE(out.stayedOpen);
        EXPECT_EQ(out.result, IDCANCEL);
        EXPECT_EQ(::GetFileAttributesW(L"W:\\declined"), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(dlg.shown.empty());
    }
    {
        // /sys cannot be written, not even by root: the folder cannot be made.
        CTestFolderDlg dlg;
        // Yes to the creation question, then OK on the failure box that follows it.
        BoxAnswerer boxes({IDYES, IDOK});
        Outcome out = Confirm(dlg, L"Z:\\sys\\yol-dialogs\\deeper", 'C');
        EXPECT_TRUE(out.stayedOpen);
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        // Position 0 checks only that the text begins with the failure message and the path.
        EXPECT_EQ(boxes.Boxes()[1].text.find(L"无法创建文件夹 'Z:\\sys\\yol-dialogs\\deeper'"), 0u);
        EXPECT_TRUE(dlg.shown.empty());
    }
}

// A folder name of 250 characters: both boxes name the path shortened in its
// middle (its head and its tail kept), and each box lies within the screen's
// work area (the raw path made a box 1,840 px wide at x = -280).
TEST_F(FolderTest, TheBoxesOfALongPathStayWithinTheWorkArea)
{
    // "head-" padded with "abcdefghij" past 245 characters, cut to 245, then "-tail": 245 + 5 =
    // 250.
    std::wstring name = L"head-";
    while (name.size() < 245) name += L"abcdefghij";
    name = name.substr(0, 245) + L"-tail";
    ASSERT_EQ(name.size(), 250u);
    struct Case {
        const char* what;
        std::wstring path;
        std::vector<int> answers;  // one per box, in order
        std::vector<std::wstring> starts;  // how each box's text begins
    } cases[] = {
        {"a folder that does not exist, not created", L"W:\\" + name, {IDNO}, {L"'W:\\head-"}},
        // /sys cannot be written, not even by root: the folder cannot be made.
        {"a folder that cannot be made", L"Z:\\sys\\" + name, {IDYES, IDOK},
         {L"'Z:\\sys\\head-", L"无法创建文件夹 'Z:\\sys\\head-"}},
    };
    RECT work = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RECT> rects;
        CTestFolderDlg dlg;
        DialogAnswerer boxes(IsMessageBox, [&](const DialogAnswerer::Box&, HWND hWnd) {
            RECT rect = {};
            GetWindowRect(hWnd, &rect);
            rects.push_back(rect);
            // The window rectangle is taken before the box is answered; box n gets answers[n-1],
            // and any box beyond the list gets Cancel.
            return rects.size() <= c.answers.size() ? c.answers[rects.size() - 1] : IDCANCEL;
        });
        Outcome out = Confirm(dlg, c.path.c_str(), 'C');
        EXPECT_TRUE(out.stayedOpen);
        ASSERT_EQ(boxes.Boxes().size(), c.starts.size());
        for (size_t i = 0; i < c.starts.size(); ++i) {
            const std::wstring& text = boxes.Boxes()[i].text;
            EXPECT_EQ(text.find(c.starts[i]), 0u) << i;
            // The name must not appear whole: the text is shortened with an ellipsis (U+2026)
            // while the closing "-tail'" is kept.
            EXPECT_EQ(text.find(name), std::wstring::npos) << "the name whole in box " << i;
            EXPECT_NE(text.find(L"\u2026"), std::wstring::npos) << i;
            EXPECT_NE(text.find(L"-tail'"), std::wstring::npos) << i;
            const RECT& r = rects[i];
            EXPECT_GT(r.right - r.left, 0) << i;
            // Each edge must lie inside the work area read above.
            EXPECT_GE(r.left, work.left) << i;
            EXPECT_LE(r.right, work.right) << i;
            EXPECT_GE(r.top, work.top) << i;
            EXPECT_LE(r.bottom, work.bottom) << i;
        }
        // Declining or failing leaves nothing on disk.
        EXPECT_EQ(::GetFileAttributesW(c.path.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(dlg.shown.empty());
    }
}

TEST_F(FolderTest, ReadOnlyAndUnreachableDestinationsAreRefused)
{
    struct Case {
        const wchar_t* path;
    } cases[] = {
        {L"Z:\\sys"},       // exists, but nothing can be created in it
        {L"R:\\nowhere"},   // a drive that does not exist
        {L"\\\\x"},         // no drive at all
    };
    for (const Case& c : cases) {
        CTestFolderDlg dlg;
        BoxAnswerer boxes({IDOK});
        // 'C' as source, so the refusal can only come from the path itself.
        Outcome out = Confirm(dlg, c.path, 'C');
        EXPECT_TRUE(out.stayedOpen) << c.path;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.path;
        EXPECT_EQ(boxes.Boxes()[0].text, kReadOnly) << c.path;
        EXPECT_TRUE(dlg.shown.empty()) << c.path;
    }
}

TEST_F(FolderTest, TheSourceVolumeIsRefusedUnlessAllowed)
{
    ::CreateDirectoryW(L"W:\\sub", nullptr);
    ASSERT_TRUE(::DefineDosDeviceW(0, L"Q:", L"W:\\sub"));
    // Recovery to the source volume is off, so W in each spelling must be refused: lower case,
    // root, bare drive, and the substitute Q.
    SetAllowRecoverToSameDrive(FALSE);
    const wchar_t* same[] = {L"w:\\same", L"W:\\", L"W:", L"Q:\\x"};
    for (const wchar_t* path : same) {
        CTestFolderDlg dlg;
        BoxAnswerer boxes({IDOK});
        Outcome out = Confirm(dlg, path);
        EXPECT_FALSE(out.okEnabled) << path;
        EXPECT_EQ(out.prompt, L"该路径与要恢复的文件在同一磁盘上,请选择其他磁盘的路径.") << path;
        EXPECT_TRUE(out.stayedOpen) << path;  // OK pressed anyway: refused with the reason
        EXPECT_TRUE(dlg.shown.empty()) << path;
    }
    // Another volume is taken, and the prompt is the usual one.
    CTestFolderDlg dlg;
    BoxAnswerer boxes({IDYES});
    // With 'C' as source the same W path is another volume; Yes answers the question to create the
    // missing folder.
    Outcome out = Confirm(dlg, L"W:\\elsewhere", 'C');
    EXPECT_TRUE(out.okEnabled);
    EXPECT_EQ(out.prompt, L"请选择要恢复文件的路径");
    EXPECT_EQ(out.result, IDOK);
    ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, L"Q:", nullptr);
    RemoveTree(L"W:\\sub");
    RemoveTree(L"W:\\elsewhere");
}

TEST_F(FolderTest, WhenAllowedTheSourceVolumeIsAskedForUnlessWarningIsOff)
{
    // Allowed and warned: a destination on the source volume brings a question, where No keeps the
    // dialog open and Yes accepts.
    SetAllowRecoverToSameDrive(TRUE);
    SetWarnRecover(TRUE);
    ::CreateDirectoryW(L"W:\\same", nullptr);
    {
        CTestFolderDlg dlg;
        BoxAnswerer boxes({IDNO});
        Outcome out = Confirm(dlg, L"W:\\same");
        EXPECT_TRUE(out.okEnabled);
        EXPECT_TRUE(out.stayedOpen);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_NE(boxes.Boxes()[0].text.find(L"同一磁盘"), std::wstring::npos);
    }
    {
        CTestFolderDlg dlg;
        BoxAnswerer boxes({IDYES});
        Outcome out = Confirm(dlg, L"W:\\same");
        EXPECT_EQ(out.result, IDOK);
        EXPECT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(dlg.shown.size(), 1u);
    }
    {
        // With the warning off the same volume is accepted with no box, so the IDNO answer is
        // never used.
        SetWarnRecover(FALSE);
        CTestFolderDlg dlg;
        BoxAnswerer boxes({IDNO});
        Outcome out = Confirm(dlg, L"W:\\same");
        EXPECT_EQ(out.result, IDOK);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    RemoveTree(L"W:\\same");
}

TEST_F(FolderTest, StartsOnDefaultPathThenOffersTheLastFolderAndABlankPathKeepsOKDisabled)
{
    CTestFolderDlg dlg;
    std::wstring first, second;
    bool blankEnabled = true;
    ::CreateDirectoryW(L"W:\\chosen", nullptr);
    dlg.m_chSourceDrive = 'C';
    EXPECT_EQ(DriveModal(kFolderCaption, [&] { return dlg.DoModal(); },
                         [&](HWND hDlg) {
                             first = GetText(hDlg, IDC_FOLDER_PATH);
                             // The path box is read-only to the user; SetText still fills it.
                             EXPECT_NE(::GetWindowLongW(::GetDlgItem(hDlg, IDC_FOLDER_PATH), GWL_STYLE) & ES_READONLY,
                                       0);
                             // Spaces only count as blank, so OK must be disabled.
                             SetText(hDlg, IDC_FOLDER_PATH, L"   ");
                             blankEnabled = IsEnabled(hDlg, IDOK);
                             SetText(hDlg, IDC_FOLDER_PATH, L"W:\\chosen");
                             Click(hDlg, IDOK);
                         }),
              IDOK);
    EXPECT_EQ(first, L"W:\\recovered");
    EXPECT_FALSE(blankEnabled);
    // The same dialog object opened again offers the folder accepted last time instead of the
    // default path.
    DriveModal(kFolderCaption, [&] { return dlg.DoModal(); },
               [&](HWND hDlg) {
                   second = GetText(hDlg, IDC_FOLDER_PATH);
                   Click(hDlg, IDCANCEL);
               });
    EXPECT_EQ(second, L"W:\\chosen");
    // Cancel leaves the existing-file mode at asking.
    EXPECT_EQ(dlg.m_nExistingMode, EXISTING_ASK);
    RemoveTree(L"W:\\chosen");
}

TEST_F(FolderTest, ALongDefaultPathIsNotHandedToThePicker)
{
    CString longPath = L"W:\\";
    // 3 + 60 × 5 = 303 characters, longer than MAX_PATH (260).
    for (int i = 0; i < 60; ++i) longPath += L"abcd\\";
    SetDefaultPath(longPath);
    CTestFolderDlg dlg;
    dlg.m_chSourceDrive = 'C';
    // Only the folder picker is answered, with Cancel; exactly one picker must open.
    BoxAnswerer picker({IDCANCEL}, IsFolderPicker);
    std::wstring after;
    DriveModal(kFolderCaption, [&] { return dlg.DoModal(); },
               [&](HWND hDlg) {
                   Click(hDlg, IDC_FOLDER_BROWSE);
                   after = GetText(hDlg, IDC_FOLDER_PATH);
                   Click(hDlg, IDCANCEL);
               });
    EXPECT_EQ(picker.Boxes().size(), 1u);
    // Cancelling the picker leaves the long path in the box as it was.
    EXPECT_EQ(after, std::wstring(longPath.GetString()));
}

TEST_F(FolderTest, CancelLeavesTheCallersPathAlone)
{
    CString path = L"untouched";
    BOOL result = TRUE;
    DriveModal(
        kFolderCaption,
        [&] {
            result = SelectRecoverFolder(path, kSource);
            return (INT_PTR)0;
        },
        [](HWND hDlg) { Click(hDlg, IDCANCEL); });
    EXPECT_FALSE(result);
    EXPECT_STREQ(path, L"untouched");
    // The dialog behind SelectRecoverFolder keeps the source drive it was given, and the
    // existing-file mode stays at asking.
    EXPECT_EQ(GetSelectFolderDlg().m_chSourceDrive, kSource);
    EXPECT_EQ(GetExistingFileMode(), EXISTING_ASK);
}

TEST(MakeDirectory, CreatesEveryMissingLevelAndRefusesAFileInTheWay)
{
    ::CreateDirectoryW(L"W:\\mk", nullptr);
    // A trailing backslash is accepted, and all three missing levels below W:\mk are made.
    EXPECT_TRUE(MakeDirectory(L"W:\\mk\\one\\two\\three\\"));
    EXPECT_TRUE(PathExists(L"W:\\mk\\one\\two\\three"));
    EXPECT_TRUE(MakeDirectory(L"W:\\mk\\one"));  // already there
    HANDLE h = ::CreateFileW(L"W:\\mk\\file", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
    // A file named "file" is in the way, so creation below it fails and leaves nothing behind.
    EXPECT_FALSE(MakeDirectory(L"W:\\mk\\file\\below"));
    EXPECT_FALSE(PathExists(L"W:\\mk\\file\\below"));
    ::DeleteFileW(L"W:\\mk\\file");
    ::RemoveDirectoryW(L"W:\\mk\\one\\two\\three");
    ::RemoveDirectoryW(L"W:\\mk\\one\\two");
    ::RemoveDirectoryW(L"W:\\mk\\one");
    ::RemoveDirectoryW(L"W:\\mk");
}

}  // namespace
