// The engine's process-wide state: the last-error number, the recovery stop flag
// and the row copies handed to callers.
#include "Engine.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

int32_t g_nLastError = 0;
uint8_t g_bStopRecovery = 0;

void SetLastErrorCode(int code) { g_nLastError = code; }
int GetLastErrorCode(void) { return g_nLastError; }
int GetEngineError(void) { return g_nLastError; }

namespace {

// A null text yields an empty string rather than null; the copy is made with malloc so that
// FreeFileRow can release it with free.
wchar_t* CopyText(const wchar_t* text) {
    const size_t n = text ? std::wcslen(text) : 0;
    wchar_t* copy = static_cast<wchar_t*>(std::malloc((n + 1) * sizeof(wchar_t)));
    if (!copy) return nullptr;
    if (n) std::memcpy(copy, text, n * sizeof(wchar_t));
    copy[n] = L'\0';
    return copy;
}

}  // namespace

FileRow* CopyFileRow(const FileRow* row) {
    if (!row) return nullptr;
    FileRow* copy = static_cast<FileRow*>(std::malloc(sizeof(FileRow)));
    if (!copy) return nullptr;
    *copy = *row;
    // The struct copy shares fn and path with the source; both are replaced at once with copies of
    // their own, so freeing the copy never frees the source's text.
    copy->fn = CopyText(row->fn);
    copy->path = CopyText(row->path);
    if (!copy->fn || !copy->path) {
        // Either failure frees the other copy as well; free on a null pointer does nothing.
        FreeFileRow(copy);
        return nullptr;
    }
    return copy;
}

void FreeFileRow(FileRow* row) {
    if (!row) return;
    std::free(const_cast<wchar_t*>(row->fn));
    std::free(const_cast<wchar_t*>(row->path));
    std::free(row);
}
