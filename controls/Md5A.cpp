/*
 * Computes MD5 digests in steps. Init loads the starting state. Update buffers bytes and runs
 * Transform over each complete 64-byte block. Final pads the message, appends its bit count and
 * clears the context, so Init must come before Update, and Final ends a context's use.
 * DigestString, DigestFile and HmacDigest drive that sequence and write lower-case hexadecimal
 * through ToHex into one static buffer per helper. DigestFile reads through DigestFileInto, which
 * opens the file with the Win32 API or the C library depending on the platform, and passes its
 * failures to the replaceable reporter held in g_pfnReportError.
 */
#include "Md5A.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "AfxMessageBox.h"
#endif

char CMd5A::s_szStringDigest[33];
char CMd5A::s_szFileDigest[33];
char CMd5A::s_szHmacDigest[33];

namespace {

// The shifts of the four rounds.
constexpr int S11 = 7, S12 = 12, S13 = 17, S14 = 22;
constexpr int S21 = 5, S22 = 9, S23 = 14, S24 = 20;
constexpr int S31 = 4, S32 = 11, S33 = 16, S34 = 23;
constexpr int S41 = 6, S42 = 10, S43 = 15, S44 = 21;

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
// Every shift used by the rounds lies between 4 and 23, so the right shift by 32 - n never reaches
// 32.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline void FF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = Rotl(a + F(b, c, d) + x + ac, s) + b;
}
inline void GG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = Rotl(a + G(b, c, d) + x + ac, s) + b;
}
inline void HH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = Rotl(a + H(b, c, d) + x + ac, s) + b;
}
inline void II(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = Rotl(a + I(b, c, d) + x + ac, s) + b;
}

// One 0x80 byte followed by 63 zeros; Final feeds between 1 and 64 bytes of it.
const uint8_t kPadding[64] = {0x80};

void DefaultErrorReporter(const wchar_t* text)
{
#ifdef _WIN32
    AfxMessageBox(text, MB_OK);
#else
    std::fprintf(stderr, "%ls\n", text);
#endif
}

// Never null, because SetErrorReporter puts the default back in place of nullptr.
CMd5A::ErrorReporter g_pfnReportError = DefaultErrorReporter;

// Reads a file in blocks of up to 1,024 bytes; each block goes to the context.
// False when the file cannot be opened or a read fails.
bool DigestFileInto(const wchar_t* path, MD5Context* context)
{
    uint8_t block[1024];
#ifdef _WIN32
    // Read access without sharing, as a plain read-mode open of the class library does.
    HANDLE hFile = ::CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(hFile, block, sizeof(block), &got, nullptr)) {
            ok = false;
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0) break;
        CMd5A::Update(context, block, got);
    }
    ::CloseHandle(hFile);
    return ok;
#else
    // wchar_t holds code points here; the file system takes UTF-8.
    std::string narrow;
    // Each code point becomes one to four UTF-8 bytes; for example 0xE9 is below 0x800 and becomes
    // 0xC3 0xA9.
    for (const wchar_t* p = path; *p; ++p) {
        uint32_t c = (uint32_t)*p;
        if (c < 0x80) {
            narrow += (char)c;
        } else if (c < 0x800) {
            narrow += (char)(0xC0 | (c >> 6));
            narrow += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            narrow += (char)(0xE0 | (c >> 12));
            narrow += (char)(0x80 | ((c >> 6) & 0x3F));
            narrow += (char)(0x80 | (c & 0x3F));
        } else {
            narrow += (char)(0xF0 | (c >> 18));
            narrow += (char)(0x80 | ((c >> 12) & 0x3F));
            narrow += (char)(0x80 | ((c >> 6) & 0x3F));
            narrow += (char)(0x80 | (c & 0x3F));
        }
    }
    FILE* f = std::fopen(narrow.c_str(), "rb");
    if (!f) return false;
    size_t got;
    while ((got = std::fread(block, 1, sizeof(block), f)) > 0) CMd5A::Update(context, block, got);
    // fread returns 0 both at the end of the file and on a read error, so ferror tells the two
    // apart.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
#endif
}

}  // namespace

// No bits are counted yet, so the buffer needs no clearing: count says it holds nothing.
void CMd5A::Init(MD5Context* context)
{
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

// Example: after 100 bytes the count is 800 bits, so index is 36 and partLen is 28. A further 100
// bytes first fill the buffer with 28 and transform it, then transform input bytes 28 to 91
// directly. The last 8 are left at the start of the buffer, which matches 200 modulo 64.
void CMd5A::Update(MD5Context* context, const uint8_t* input, size_t length)
{
    // Bytes already waiting in the buffer: the bit count divided by 8, modulo 64.
    size_t index = (context->count[0] >> 3) & 0x3F;
    // The sum is formed in 64 bits, so it carries from the low word into the high one and wraps
    // modulo 2^64, as the count field requires.
    uint64_t bits = ((uint64_t)context->count[1] << 32 | context->count[0]) + ((uint64_t)length << 3);
    context->count[0] = (uint32_t)bits;
    context->count[1] = (uint32_t)(bits >> 32);

    size_t partLen = 64 - index;
    size_t i = 0;
    if (length >= partLen) {
        CopyBytes(&context->buffer[index], input, partLen);
        Transform(context->state, context->buffer);
        for (i = partLen; length - i >= 64; i += 64) Transform(context->state, &input[i]);
        index = 0;
    }
    CopyBytes(&context->buffer[index], &input[i], length - i);
}

// The count is encoded before padding because the padding's own Update calls advance it.
void CMd5A::Final(uint8_t digest[16], MD5Context* context)
{
    uint8_t bits[8];
    Encode(bits, context->count, 8);
    // Pad to 56 bytes modulo 64, leaving room for the 8-byte bit count.
    size_t index = (context->count[0] >> 3) & 0x3F;
    // Example: index 60 gives 120 - 60 = 60 bytes of padding, ending at 120, which is 56 modulo
    // 64; index 55 takes only the 0x80 byte, and index 56 takes a full 64.
    size_t padLen = index < 56 ? 56 - index : 120 - index;
    Update(context, kPadding, padLen);
    Update(context, bits, 8);
    Encode(digest, context->state, 16);
    // Once cleared, the context must be initialised again before any reuse.
    FillBytes(reinterpret_cast<uint8_t*>(context), 0, sizeof(*context));
}

// Processes one block: sixteen words are decoded low byte first, then four rounds of sixteen steps
// each apply their own mixing function while the roles of a, b, c and d rotate step by step. The
// results are added to the state, so earlier blocks keep contributing.
void CMd5A::Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], x[16];
    Decode(x, block, 64);

    FF(a, b, c, d, x[0], S11, 0xd76aa478);
    FF(d, a, b, c, x[1], S12, 0xe8c7b756);
    FF(c, d, a, b, x[2], S13, 0x242070db);
    FF(b, c, d, a, x[3], S14, 0xc1bdceee);
    FF(a, b, c, d, x[4], S11, 0xf57c0faf);
    FF(d, a, b, c, x[5], S12, 0x4787c62a);
    FF(c, d, a, b, x[6], S13, 0xa8304613);
    FF(b, c, d, a, x[7], S14, 0xfd469501);
    FF(a, b, c, d, x[8], S11, 0x698098d8);
    FF(d, a, b, c, x[9], S12, 0x8b44f7af);
    FF(c, d, a, b, x[10], S13, 0xffff5bb1);
    FF(b, c, d, a, x[11], S14, 0x895cd7be);
    FF(a, b, c, d, x[12], S11, 0x6b901122);
    FF(d, a, b, c, x[13], S12, 0xfd987193);
    FF(c, d, a, b, x[14], S13, 0xa679438e);
    FF(b, c, d, a, x[15], S14, 0x49b40821);

    GG(a, b, c, d, x[1], S21, 0xf61e2562);
    GG(d, a, b, c, x[6], S22, 0xc040b340);
    GG(c, d, a, b, x[11], S23, 0x265e5a51);
    GG(b, c, d, a, x[0], S24, 0xe9b6c7aa);
    GG(a, b, c, d, x[5], S21, 0xd62f105d);
    GG(d, a, b, c, x[10], S22, 0x02441453);
    GG(c, d, a, b, x[15], S23, 0xd8a1e681);
    GG(b, c, d, a, x[4], S24, 0xe7d3fbc8);
    GG(a, b, c, d, x[9], S21, 0x21e1cde6);
    GG(d, a, b, c, x[14], S22, 0xc33707d6);
    GG(c, d, a, b, x[3], S23, 0xf4d50d87);
    GG(b, c, d, a, x[8], S24, 0x455a14ed);
    GG(a, b, c, d, x[13], S21, 0xa9e3e905);
    GG(d, a, b, c, x[2], S22, 0xfcefa3f8);
    GG(c, d, a, b, x[7], S23, 0x676f02d9);
    GG(b, c, d, a, x[12], S24, 0x8d2a4c8a);

    HH(a, b, c, d, x[5], S31, 0xfffa3942);
    HH(d, a, b, c, x[8], S32, 0x8771f681);
    HH(c, d, a, b, x[11], S33, 0x6d9d6122);
    HH(b, c, d, a, x[14], S34, 0xfde5380c);
    HH(a, b, c, d, x[1], S31, 0xa4beea44);
    HH(d, a, b, c, x[4], S32, 0x4bdecfa9);
    HH(c, d, a, b, x[7], S33, 0xf6bb4b60);
    HH(b, c, d, a, x[10], S34, 0xbebfbc70);
    HH(a, b, c, d, x[13], S31, 0x289b7ec6);
    HH(d, a, b, c, x[0], S32, 0xeaa127fa);
    HH(c, d, a, b, x[3], S33, 0xd4ef3085);
    HH(b, c, d, a, x[6], S34, 0x04881d05);
    HH(a, b, c, d, x[9], S31, 0xd9d4d039);
    HH(d, a, b, c, x[12], S32, 0xe6db99e5);
    HH(c, d, a, b, x[15], S33, 0x1fa27cf8);
    HH(b, c, d, a, x[2], S34, 0xc4ac5665);

    II(a, b, c, d, x[0], S41, 0xf4292244);
    II(d, a, b, c, x[7], S42, 0x432aff97);
    II(c, d, a, b, x[14], S43, 0xab9423a7);
    II(b, c, d, a, x[5], S44, 0xfc93a039);
    II(a, b, c, d, x[12], S41, 0x655b59c3);
    II(d, a, b, c, x[3], S42, 0x8f0ccc92);
    II(c, d, a, b, x[10], S43, 0xffeff47d);
    II(b, c, d, a, x[1], S44, 0x85845dd1);
    II(a, b, c, d, x[8], S41, 0x6fa87e4f);
    II(d, a, b, c, x[15], S42, 0xfe2ce6e0);
    II(c, d, a, b, x[6], S43, 0xa3014314);
    II(b, c, d, a, x[13], S44, 0x4e0811a1);
    II(a, b, c, d, x[4], S41, 0xf7537e82);
    II(d, a, b, c, x[11], S42, 0xbd3af235);
    II(c, d, a, b, x[2], S43, 0x2ad7d2bb);
    II(b, c, d, a, x[9], S44, 0xeb86d391);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    FillBytes(reinterpret_cast<uint8_t*>(x), 0, sizeof(x));
}

// Writes each word low byte first; length counts output bytes, and a remainder below 4 is ignored.
// Example: 0x01020304 becomes 04 03 02 01.
void CMd5A::Encode(uint8_t* output, const uint32_t* input, size_t length)
{
    for (size_t i = 0, j = 0; j + 4 <= length; ++i, j += 4) {
        output[j] = (uint8_t)(input[i] & 0xff);
        output[j + 1] = (uint8_t)((input[i] >> 8) & 0xff);
        output[j + 2] = (uint8_t)((input[i] >> 16) & 0xff);
        output[j + 3] = (uint8_t)((input[i] >> 24) & 0xff);
    }
}

// The inverse of Encode: four bytes, low byte first, make one word.
void CMd5A::Decode(uint32_t* output, const uint8_t* input, size_t length)
{
    for (size_t i = 0, j = 0; j + 4 <= length; ++i, j += 4)
        output[i] = (uint32_t)input[j] | ((uint32_t)input[j + 1] << 8) | ((uint32_t)input[j + 2] << 16) |
                    ((uint32_t)input[j + 3] << 24);
}

void CMd5A::CopyBytes(uint8_t* destination, const uint8_t* source, size_t length)
{
    // Skipping a zero length means memcpy is never called with an empty range.
    if (length) std::memcpy(destination, source, length);
}

void CMd5A::FillBytes(uint8_t* destination, uint8_t value, size_t length)
{
    if (length) std::memset(destination, value, length);
}

// Each snprintf writes two digits and a terminator. The next pair overwrites each terminator, and
// the last one lands at out[32], so 33 characters are needed.
void CMd5A::ToHex(char out[33], const uint8_t digest[16])
{
    for (int i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
}

// Hashes the bytes up to the first zero byte; the returned pointer is the shared buffer that the
// next DigestString call overwrites.
const char* CMd5A::DigestString(const char* text)
{
    MD5Context context;
    uint8_t digest[16];
    Init(&context);
    Update(&context, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    Final(digest, &context);
    ToHex(s_szStringDigest, digest);
    return s_szStringDigest;
}

CMd5A::FileDigestText CMd5A::DigestFile(const wchar_t* path)
{
    MD5Context context;
    uint8_t digest[16];
    Init(&context);
    // A failed read leaves a partly fed context, which is wiped before the failure is reported and
    // an empty text is returned.
    if (!DigestFileInto(path, &context)) {
        FillBytes(reinterpret_cast<uint8_t*>(&context), 0, sizeof(context));
        g_pfnReportError(L"open file error");
        return FileDigestText();
    }
    Final(digest, &context);
    ToHex(s_szFileDigest, digest);
    FileDigestText result;
    // The hexadecimal digits are ASCII, so widening each char gives the same text in wide
    // characters.
    for (const char* p = s_szFileDigest; *p; ++p) result += (wchar_t)*p;
    return result;
}

// Takes the digest of the outer pad followed by the digest of (inner pad followed by text). A key
// of up to 64 bytes is used as it is and zero-padded to a block; a 64-byte key is not hashed.
const char* CMd5A::HmacDigest(const char* text, const char* key)
{
    MD5Context context;
    uint8_t keyDigest[16];
    const uint8_t* keyBytes = reinterpret_cast<const uint8_t*>(key);
    size_t keyLen = std::strlen(key);
    // A key longer than a block is replaced by its digest.
    if (keyLen > 64) {
        Init(&context);
        Update(&context, keyBytes, keyLen);
        Final(keyDigest, &context);
        keyBytes = keyDigest;
        keyLen = 16;
    }

    uint8_t innerPad[64], outerPad[64];
    FillBytes(innerPad, 0, sizeof(innerPad));
    FillBytes(outerPad, 0, sizeof(outerPad));
    CopyBytes(innerPad, keyBytes, keyLen);
    CopyBytes(outerPad, keyBytes, keyLen);
    // Both pads start as the zero-padded key, then each of the 64 bytes is combined by XOR with
    // its pad byte, so the zero tail of a short key takes the pad byte itself.
    for (int i = 0; i < 64; ++i) {
        innerPad[i] ^= 0x36;
        outerPad[i] ^= 0x5c;
    }

    uint8_t inner[16], digest[16];
    Init(&context);
    Update(&context, innerPad, 64);
    Update(&context, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    Final(inner, &context);
    Init(&context);
    Update(&context, outerPad, 64);
    Update(&context, inner, 16);
    Final(digest, &context);
    ToHex(s_szHmacDigest, digest);
    return s_szHmacDigest;
}

// Passing nullptr restores the default; the previous reporter is returned so a caller can put it
// back.
CMd5A::ErrorReporter CMd5A::SetErrorReporter(ErrorReporter reporter)
{
    ErrorReporter old = g_pfnReportError;
    g_pfnReportError = reporter ? reporter : DefaultErrorReporter;
    return old;
}
