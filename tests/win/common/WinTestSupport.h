#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Answers the message boxes (and dialogs) a test provokes: while it lives, every
// dialog of this thread that has a control textId is recorded (caption and that
// control's text) and closed with the given answer. 0xFFFF is a message box's text.
class MessageBoxWatcher {
public:
    struct Box {
        std::wstring caption;
        std::wstring text;
    };
    explicit MessageBoxWatcher(int answer = IDOK, int textId = 0xFFFF);
    ~MessageBoxWatcher();
    const std::vector<Box>& Boxes() const { return m_boxes; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    HHOOK m_hook;
    int m_answer;
    int m_textId;
    std::vector<Box> m_boxes;
};

// Handles every message waiting on this thread's queue.
void PumpMessages();

std::wstring Utf8ToWide(const char* s);
// The folder of the running test program, with its trailing backslash.
std::wstring ProgramFolder();
// Saves the whole screen as a 24-bit BMP file; FALSE when it cannot be written.
bool SaveScreenshot(const std::wstring& path);
// The Windows form of the build folder the tests were started from (YOL_BUILD_DIR).
std::wstring BuildFolder();
