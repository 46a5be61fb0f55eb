#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Answers the message boxes a test provokes: while it lives, every message box
// of this thread is recorded (caption and text) and closed with the given answer.
class MessageBoxWatcher {
public:
    struct Box {
        std::wstring caption;
        std::wstring text;
    };
    explicit MessageBoxWatcher(int answer = IDOK);
    ~MessageBoxWatcher();
    const std::vector<Box>& Boxes() const { return m_boxes; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    HHOOK m_hook;
    int m_answer;
    std::vector<Box> m_boxes;
};

// Handles every message waiting on this thread's queue.
void PumpMessages();

std::wstring Utf8ToWide(const char* s);
// The folder of the running test program, with its trailing backslash.
std::wstring ProgramFolder();
