// The byte buffers' read rules: little-endian, a read past the end gives 0 and
// does not move, copies and texts are clamped to what remains.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FatBuffer.h"
#include "NtfsBuffer.h"

namespace {

// CopyFrom takes a 32-bit size. The disk offset is what DiskOffset reports, and a sub-buffer at
// offset 3 of a buffer at 1000 reports 1003.
void Fill(CByteBuffer& buffer, const std::vector<uint8_t>& bytes, uint64_t diskOffset = 0) {
    buffer.CopyFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), diskOffset);
}

// Values are little-endian, so bytes 01 02 read as a U16 give 0x0201. Each step checks the value
// it reads and the position after it.
TEST(ByteBuffer, ReadsPastTheEndGiveZeroAndDoNotMove) {
    enum Op { U8, U16, U32, U64 };
    struct Step {
        Op op;
        uint64_t value;
        uint32_t positionAfter;
    };
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<Step> steps;
    };
    // In case four, U8 takes 0xFF and moves to 1. U32 then needs bytes 1 to 4 but only three
    // remain, so it gives 0 and stays at 1. U16 then reads FE FD as 0xFDFE and moves to 3.
    const Case cases[] = {
        {{0x01, 0x02, 0x03}, {{U32, 0, 0}, {U16, 0x0201, 2}, {U8, 0x03, 3}, {U8, 0, 3}}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {{U64, 0x0807060504030201ull, 8}, {U8, 0, 8}}},
        {{1, 2, 3, 4, 5, 6, 7}, {{U64, 0, 0}, {U32, 0x04030201, 4}, {U32, 0, 4}, {U16, 0x0605, 6}, {U16, 0, 6}}},
        {{0xFF, 0xFE, 0xFD, 0xFC}, {{U8, 0xFF, 1}, {U32, 0, 1}, {U16, 0xFDFE, 3}}},
        {{}, {{U8, 0, 0}, {U64, 0, 0}}},
    };
    for (const Case& c : cases) {
        CNtfsBuffer buffer;
        Fill(buffer, c.bytes);
        for (const Step& s : c.steps) {
            uint64_t got = 0;
            switch (s.op) {
                case U8: got = buffer.ReadU8(); break;
                case U16: got = buffer.ReadU16(); break;
                case U32: got = buffer.ReadU32(); break;
                case U64: got = buffer.ReadU64(); break;
            }
            EXPECT_EQ(got, s.value) << "size " << c.bytes.size() << " op " << s.op;
            EXPECT_EQ(buffer.Position(), s.positionAfter);
        }
    }
}

// From position 2, three bytes remain. Asking for six copies 3, 4 and 5 and zeroes the other three
// bytes asked for. out[6] and out[7] keep 0xAA, the call still returns true though short, and the
// position stops at 5.
TEST(ByteBuffer, ReadBytesCopiesWhatRemainsAndZeroFillsTheRest) {
    CNtfsBuffer buffer;
    Fill(buffer, {1, 2, 3, 4, 5});
    buffer.ReadU16();
    uint8_t out[8];
    std::memset(out, 0xAA, sizeof(out));
    EXPECT_TRUE(buffer.ReadBytes(out, 6));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{3, 4, 5, 0, 0, 0, 0xAA, 0xAA}));
    EXPECT_EQ(buffer.Position(), 5u);
    // At the end the read still succeeds and zeroes what was asked for. Only a null destination or
    // an empty buffer give false.
    EXPECT_TRUE(buffer.ReadBytes(out, 2));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(buffer.ReadBytes(nullptr, 1));
    CNtfsBuffer empty;
    EXPECT_FALSE(empty.ReadBytes(out, 1));
}

// units counts two-byte units. The text stops at a zero unit, yet the position passes every unit
// asked for, within what remains. A, zero, B with three units gives A and ends at 6. Five bytes
// with three units give AB and end at 5.
TEST(ByteBuffer, ReadUtf16StopsAtZeroAndIsClampedToWhatRemains) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t skip;  // bytes read before
        uint16_t units;
        std::wstring text;
        uint32_t positionAfter;
    };
    const Case cases[] = {
        {{0x41, 0, 0, 0, 0x42, 0}, 0, 3, L"A", 6},
        {{0x41, 0, 0x42, 0}, 0, 0, L"", 0},
        {{0x41, 0, 0x42, 0, 0x43}, 0, 3, L"AB", 5},        // the half unit is not taken
        {{0x41, 0, 0x42, 0}, 2, 100, L"B", 4},             // far more than remains
        {{0x41, 0, 0x42, 0}, 4, 1, L"", 4},
        {{0x2D, 0x4E, 0x87, 0x65}, 0, 2, L"\u4E2D\u6587", 4},  // Chinese
        {{0x3D, 0xD8, 0x00, 0xDE}, 0, 2, L"\U0001F600", 4},  // a surrogate pair
    };
    for (const Case& c : cases) {
        CNtfsBuffer buffer;
        Fill(buffer, c.bytes);
        buffer.SetPosition(c.skip);
        EXPECT_EQ(buffer.ReadUtf16(c.units), c.text);
        EXPECT_EQ(buffer.Position(), c.positionAfter);
    }
    // More than the 2045 units a text can hold: taken up to that, stepped whole.
    std::vector<uint8_t> longText(2 * 3000, 0);
    // Even bytes are 'x' and odd bytes zero, so every unit is 'x' and no zero unit ends the text
    // early.
    for (size_t i = 0; i < longText.size(); i += 2) longText[i] = 'x';
    CNtfsBuffer buffer;
    Fill(buffer, longText);
    EXPECT_EQ(buffer.ReadUtf16(3000), std::wstring(2045, L'x'));
    EXPECT_EQ(buffer.Position(), 6000u);
    CNtfsBuffer empty;
    EXPECT_EQ(empty.ReadUtf16(4), L"");
}

// The expected texts read the 16 bytes as eight little-endian 16-bit values in lowercase hex
// without leading zeros. They are grouped two, one, one, one, three, so EF BE AD DE give beef and
// dead, joined as beefdead.
TEST(ByteBuffer, GuidTextUsesAsFewDigitsAsEachValueNeeds) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::string text;
    };
    const Case cases[] = {
        {{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0}, "{12-3-4-5-678}"},
        {std::vector<uint8_t>(16, 0), "{00-0-0-0-000}"},
        {{0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, "{beefdead-0-0-0-00ffff}"},
    };
    for (const Case& c : cases) {
        CNtfsBuffer buffer;
        Fill(buffer, c.bytes);
        EXPECT_EQ(buffer.ReadGuidText(), c.text);
    }
}

// Each case uses an 8-byte buffer at disk offset 1000, read to position 2. The sub-range counts
// from the start and must end by byte 8. In 32 bits, 1 + 0xFFFFFFFF wraps to 0 and 0xFFFFFFFF + 2
// wraps to 1, yet both must fail.
TEST(ByteBuffer, SubBuffersMustLieInsideWithoutWrapping) {
    struct Case {
        uint32_t offset;
        uint32_t n;
        bool ok;
    };
    const Case cases[] = {
        {8, 0, true},  {0, 8, true}, {3, 5, true}, {1, 8, false}, {9, 0, false},
        {1, 0xFFFFFFFFu, false}, {0xFFFFFFFFu, 2, false},
    };
    for (const Case& c : cases) {
        CFatBuffer buffer;
        Fill(buffer, {0, 1, 2, 3, 4, 5, 6, 7}, 1000);
        buffer.ReadU16();
        CFatBuffer out;
        Fill(out, {9});
        EXPECT_EQ(buffer.SubBuffer(&out, c.offset, c.n), c.ok) << c.offset << "+" << c.n;
        EXPECT_EQ(buffer.Position(), 2u);
        if (c.ok) {
            EXPECT_EQ(out.Size(), c.n);
            EXPECT_EQ(out.DiskOffset(), 1000u + c.offset);
            EXPECT_EQ(out.Position(), 0u);
            EXPECT_FALSE(out.IsView());
            if (c.n) {
                // Byte i holds i, so the first byte read equals the offset.
                EXPECT_EQ(out.ReadU8(), c.offset);
            }
        } else {
            EXPECT_EQ(out.Size(), 1u) << "out is left alone";
        }
    }
    CNtfsBuffer buffer;
    EXPECT_FALSE(buffer.SubBuffer(nullptr, 0, 0));
}

// At offset 6, bytes 6 to 9 give 0x09080706 and the position becomes 10. At 7 one byte is short,
// and 0xFFFFFFFE + 4 wraps to 2 in 32 bits. A failure leaves both the value and position 1 alone.
TEST(ByteBuffer, ReadU32AtNeedsAllFourBytes) {
    struct Case {
        uint32_t offset;
        bool ok;
        uint32_t value;
    };
    const Case cases[] = {{6, true, 0x09080706}, {7, false, 0}, {0, true, 0x03020100}, {0xFFFFFFFEu, false, 0}};
    for (const Case& c : cases) {
        CFatBuffer buffer;
        Fill(buffer, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        buffer.ReadU8();
        uint32_t value = 0xDEAD;
        EXPECT_EQ(buffer.ReadU32At(c.offset, &value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(buffer.Position(), c.offset + 4);
        } else {
            EXPECT_EQ(value, 0xDEADu);
            EXPECT_EQ(buffer.Position(), 1u);
        }
    }
}

bool Refuse(const void*, uint32_t, void*) { return false; }
bool Take(const void* data, uint32_t length, void* context) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return true;
}

// SendWhole hands every byte from the start, though the position is 1. A refusal returns false and
// sets the global g_bStopRecovery to 1. An empty buffer or a null callback fails without setting
// it.
TEST(ByteBuffer, SendWholeHandsAllBytesInOneCall) {
    CNtfsBuffer buffer;
    Fill(buffer, {1, 2, 3});
    buffer.ReadU8();
    std::vector<uint8_t> got;
    g_bStopRecovery = 0;
    EXPECT_TRUE(buffer.SendWhole(Take, &got));
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(buffer.SendWhole(Refuse, nullptr));
    EXPECT_EQ(g_bStopRecovery, 1);
    g_bStopRecovery = 0;
    CNtfsBuffer empty;
    EXPECT_FALSE(empty.SendWhole(Take, &got));
    EXPECT_FALSE(buffer.SendWhole(nullptr, nullptr));
    EXPECT_EQ(g_bStopRecovery, 0);
}

}  // namespace
