#pragma once

// The MD5 message digest (RFC 1321) with helpers for the lower-case hexadecimal
// digest of an 8-bit text, of a file, and the HMAC-MD5 of RFC 2104.
//
// The digest itself is portable; only the file helper's text type and its error
// report differ between the Windows program (CString, a message box) and the
// native build (std::wstring, a line on stderr).

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include "CString.h"
#else
#include <string>
#endif

struct MD5Context {
    uint32_t state[4];   // A, B, C, D
    uint32_t count[2];   // message bits processed, modulo 2^64: low word, then high
    uint8_t buffer[64];  // bytes of the block not yet complete
};

class CMd5A {
public:
#ifdef _WIN32
    using FileDigestText = CString;
#else
    using FileDigestText = std::wstring;
#endif
    // Receives the text of a failure of DigestFile (a file that cannot be opened or read).
    using ErrorReporter = void (*)(const wchar_t* text);

    CMd5A() = default;
    virtual ~CMd5A() = default;

    static void Init(MD5Context* context);
    static void Update(MD5Context* context, const uint8_t* input, size_t length);
    // The 16-byte digest; the context is cleared afterwards.
    static void Final(uint8_t digest[16], MD5Context* context);

    // The helpers' results live in one buffer per helper, shared by every caller:
    // the next call of the same helper overwrites them.
    static const char* DigestString(const char* text);
    // Empty when the file cannot be opened or read; the failure goes to the error reporter.
    static FileDigestText DigestFile(const wchar_t* path);
    static const char* HmacDigest(const char* text, const char* key);

    // Replaces the failure report of DigestFile (nullptr: the default, a message box
    // "open file error" on Windows); answers the one it replaced.
    static ErrorReporter SetErrorReporter(ErrorReporter reporter);

    static void Transform(uint32_t state[4], const uint8_t block[64]);
    static void Encode(uint8_t* output, const uint32_t* input, size_t length);
    static void Decode(uint32_t* output, const uint8_t* input, size_t length);
    static void CopyBytes(uint8_t* destination, const uint8_t* source, size_t length);
    static void FillBytes(uint8_t* destination, uint8_t value, size_t length);

private:
    static void ToHex(char out[33], const uint8_t digest[16]);
    static char s_szStringDigest[33];
    static char s_szFileDigest[33];
    static char s_szHmacDigest[33];
};
