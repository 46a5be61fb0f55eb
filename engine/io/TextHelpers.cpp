/*
 * Formats printf-style text into narrow and wide strings, builds hexadecimal names from 32-bit
 * halves, writes debug lines with the position of the record being read, and converts between
 * wide, ANSI and UTF-16 text. The narrow formatter measures the text first and allocates to fit,
 * while the wide one retries with ever larger buffers. The hex helpers all go through
 * FormatStringA and EvenHex, so every hex name shares the 43008-character cap and has an even
 * digit count.
 */
#include "TextHelpers.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "ByteBuffer.h"
#include "VolumeGeometry.h"
#include "platform/Platform.h"

namespace {

constexpr size_t kFixedSize = 4096;
// The wide formatter's buffer: 2049 characters, then larger by 4096, 6144, ...
// (an increment that grows by 2048 before each retry): 6145, 12289, 20481,
// 30721 and at last 43009.
constexpr size_t kFirstSize = 2049;
constexpr size_t kIncrementStep = 2048;
constexpr size_t kLastSize = 43009;
// The last wide buffer keeps one slot for the terminator, so no formatted text is longer than
// this.
constexpr size_t kLongestText = kLastSize - 1;

// "0x" and the digits, with a leading 0 when their count is odd.
std::string EvenHex(const std::string& digits) {
    return (digits.size() % 2 ? "0x0" : "0x") + digits;
}

}  // namespace

std::string FormatStringFixed(const char* format, ...) {
    // The buffer is zeroed so that it still holds a terminated text if vsnprintf writes nothing.
    char buffer[kFixedSize] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

std::string FormatStringA(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // The measuring call consumes its va_list, so it gets a copy, and args stays fresh for the
    // second call.
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A format error and an empty result both give an empty string.
    if (needed <= 0) {
        va_end(args);
        return std::string();
    }
    const size_t kept = static_cast<size_t>(needed) < kLongestText ? static_cast<size_t>(needed) : kLongestText;
    std::vector<char> buffer(kept + 1, '\0');
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    return std::string(buffer.data(), kept);
}

std::wstring FormatStringW(const wchar_t* format, ...) {
    // The wide formatter only says whether the text fitted, so the buffer grows
    // by an increment that itself grows, up to 43009 characters.
    va_list args;
    va_start(args, format);
    size_t size = kFirstSize, increment = kIncrementStep;
    std::vector<wchar_t> buffer;
    for (;;) {
        buffer.assign(size, L'\0');
        va_list attempt;
        // Each attempt needs its own copy, because a va_list that vswprintf has used cannot be
        // passed again.
        va_copy(attempt, args);
        const int written = std::vswprintf(buffer.data(), size, format, attempt);
        va_end(attempt);
        // Some runtimes answer -1 when the text did not fit, others the length
        // it would have had.
        if (written >= 0 && static_cast<size_t>(written) < size) {
            va_end(args);
            return std::wstring(buffer.data(), static_cast<size_t>(written));
        }
        if (size >= kLastSize) break;
        increment += kIncrementStep;
        size += increment;
    }
    va_end(args);
    // Text that never fitted is cut at the last buffer's final slot, whatever the runtime left in
    // the buffer.
    buffer[kLongestText] = L'\0';
    return std::wstring(buffer.data(), std::wcslen(buffer.data()));
}

std::string HexByteText(uint32_t value) { return FormatStringA("0x%02X", value & 0xFFu); }
std::string HexWordText(uint32_t value) { return FormatStringA("0x%04X", value & 0xFFFFu); }
std::string HexDwordText(uint32_t value) { return FormatStringA("0x%08X", value); }
std::string HexQwordText(uint32_t low, uint32_t high) { return FormatStringA("0x%08X%08X", high, low); }

std::string HexText32(uint32_t value) {
    if (value == 0) return "0x00";
    return EvenHex(FormatStringA("%X", value));
}

std::string HexText64(uint32_t low, uint32_t high) {
    if (low == 0 && high == 0) return "0x00";
    // %08X pads the low half when there is a high half. High 1 and low 0x2345 give 100002345,
    // which EvenHex turns into 0x0100002345.
    const std::string digits = high ? FormatStringA("%X%08X", high, low) : FormatStringA("%X", low);
    return EvenHex(digits);
}

std::string FileReferenceText(uint32_t low, uint32_t high) {
    // The top 16 bits of the high half are the sequence, and the other 48 bits are the record.
    // High 0x00050000 and low 5 give 0x05#5.
    const unsigned long long sequence = high >> 16;
    return HexText64(low, high & 0xFFFFu) + FormatStringA("#%llu", sequence);
}

uint8_t HexDigitValue(char c) {
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return 0;
}

void DebugLog(const char* file, int line, const char* function, const char* prefix, const char* message,
              const CByteBuffer* buffer) {
    std::string tail;
    if (buffer) {
        uint64_t record = 0;
        uint32_t offset = 0;
        if (const CVolumeGeometry* geometry = buffer->Geometry()) {
            const uint64_t at = buffer->DiskOffset() + buffer->Position();
            const uint32_t shift = geometry->RecordShift();
            // Shifting by 64 or more is undefined, so such a geometry reports record 0. With shift
            // 10, an offset of 0x1234 gives record 4.
            record = shift < 64 ? at >> shift : 0;
            offset = static_cast<uint32_t>(at) & geometry->RecordMask();
        }
        tail = " (record " + HexText64(static_cast<uint32_t>(record), static_cast<uint32_t>(record >> 32)) +
               " @ " + HexText64(offset, 0) + ")";
    }
    const std::string text = FormatStringA("%s[%s:%i] %s(): %s%s\n", prefix ? prefix : "", file ? file : "", line,
                                           function ? function : "", message ? message : "", tail.c_str());
    platform::DebugLine(text.c_str());
}

std::string WideToAnsi(const std::wstring& text) { return platform::WideToAnsi(text); }

std::wstring AnsiToWide(const std::string& text) { return platform::AnsiToWide(text); }

std::wstring Utf16ToWide(const uint16_t* units, size_t count) {
    std::wstring out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        if (sizeof(wchar_t) == 2) {
            out.push_back(static_cast<wchar_t>(u));
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0xFFFD));
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}
