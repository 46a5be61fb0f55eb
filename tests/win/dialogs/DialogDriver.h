// Drives modal dialogs through their windows from inside their own modal loops,
// and answers the message boxes and pickers they open.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "WinTestSupport.h"

// Runs show() (which shows a modal dialog) and, once a dialog of this thread with
// that caption is visible, runs script(hDlg) inside the dialog's modal loop. A
// dialog that is still open when the script returns is cancelled and the test
// fails. Dialogs of that caption are expected meanwhile; any other is not.
INT_PTR DriveModal(const wchar_t* caption, const std::function<INT_PTR()>& show,
                   const std::function<void(HWND)>& script);

// While it lives, answers every dialog of this thread that the predicate picks
// (by default the message boxes, whose caption is the program's name) with the
// next answer of the list (the last one repeats), and records caption and text.
// Each dialog is answered once, however often it activates.
class BoxAnswerer : public DialogAnswerer {
public:
    using Picker = Pick;
    explicit BoxAnswerer(std::vector<int> answers = {IDOK}, Picker pick = nullptr);
};

// A picker for the shell's folder picker (a dialog holding a tree).
bool IsFolderPicker(HWND hWnd);

// Presses a button the way a click does (BN_CLICKED to the dialog).
void Click(HWND hDlg, int nID);
void SetText(HWND hDlg, int nID, const std::wstring& text);
std::wstring GetText(HWND hDlg, int nID);
bool IsChecked(HWND hDlg, int nID);
bool IsEnabled(HWND hDlg, int nID);
// TRUE while the modal dialog has not been ended.
bool IsOpen(HWND hDlg);
