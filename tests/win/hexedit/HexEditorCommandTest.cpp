// The hex editor as the user reaches it: the main frame's command 32801 opens the
// modal editor, which starts on one zero byte, opens a volume through the drive
// picker and closes with its Close command. X is a mapped 40 MiB FAT32 image.
#include <gtest/gtest.h>

#include <string>

#include "AppStartFixture.h"
#include "EditorWindow.h"
#include "HexEditorDlg.h"
#include "resource.h"

namespace {

struct Seen {
    int opened = 0;
    std::wstring firstTitle, loadedTitle;
    UINT firstLength = 0, loadedLength = 0;
    BYTE firstByte = 0xFF;
    BYTE bootSignature[2] = {};
    HWND hDlg = nullptr;
};
Seen g_seen;
HHOOK g_hook = nullptr;

CHexEditorDlg* Editor(HWND hWnd)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    return pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CHexEditorDlg)) ? static_cast<CHexEditorDlg*>(pWnd) : nullptr;
}

std::wstring Title(HWND hWnd)
{
    wchar_t text[256] = L"";
    ::GetWindowTextW(hWnd, text, 256);
    return text;
}

// Runs inside the editor's modal loop after the open-disk command was handled.
void CALLBACK InspectAndClose(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    if (CHexEditorDlg* dlg = Editor(g_seen.hDlg)) {
        g_seen.loadedTitle = Title(g_seen.hDlg);
        g_seen.loadedLength = dlg->GetView().GetDataLength();
        if (g_seen.loadedLength >= 512) {
            g_seen.bootSignature[0] = dlg->GetView().GetData()[510];
            g_seen.bootSignature[1] = dlg->GetView().GetData()[511];
        }
    }
    ::PostMessageW(g_seen.hDlg, WM_COMMAND, ID_HEX_CLOSE, 0);
}

LRESULT CALLBACK WatchEditor(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && !g_seen.hDlg) {
        if (CHexEditorDlg* dlg = Editor((HWND)wParam)) {
            ++g_seen.opened;
            g_seen.hDlg = (HWND)wParam;
            g_seen.firstTitle = Title(g_seen.hDlg);
            g_seen.firstLength = dlg->GetView().GetDataLength();
            if (g_seen.firstLength) g_seen.firstByte = dlg->GetView().GetData()[0];
            ::PostMessageW(g_seen.hDlg, WM_COMMAND, ID_HEX_OPEN_DISK, 0);
            ::SetTimer(nullptr, 0, 10, &InspectAndClose);
        }
    }
    return ::CallNextHookEx(g_hook, code, wParam, lParam);
}

class HexEditorCommand : public AppStartFixture {};

TEST_F(HexEditorCommand, TheMainFrameOpensTheEditorWhichOpensAVolumeAndCloses)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CHexEditorDlg::SetDrivePicker([](char& letter) {
        letter = 'X';
        return true;
    });
    {
        ExpectDialogs editor(IsHexEditorWindow);
        g_hook = ::SetWindowsHookExW(WH_CBT, &WatchEditor, nullptr, ::GetCurrentThreadId());
        frame->SendMessage(WM_COMMAND, ID_HEX_EDITOR, 0);
        ::UnhookWindowsHookEx(g_hook);
    }
    CHexEditorDlg::SetDrivePicker(nullptr);

    EXPECT_EQ(g_seen.opened, 1);
    EXPECT_EQ(g_seen.firstTitle, L"十六进制编辑器");
    EXPECT_EQ(g_seen.firstLength, 1u);
    EXPECT_EQ(g_seen.firstByte, 0);
    EXPECT_EQ(g_seen.loadedTitle, L"十六进制编辑器 - X:");
    EXPECT_EQ(g_seen.loadedLength, (UINT)CHexEditorDlg::VOLUME_VIEW_SIZE);
    EXPECT_EQ(g_seen.bootSignature[0], 0x55);
    EXPECT_EQ(g_seen.bootSignature[1], 0xAA);
    // The editor is gone and the frame is usable again.
    EXPECT_FALSE(::IsWindow(g_seen.hDlg));
    EXPECT_TRUE(frame->IsWindowEnabled());
    Close();
}

}  // namespace
