// The name code page on systems without one of their own: Windows-1251, checked against a
// fixed table of its upper half.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/codepage.h"
#include "platform/error.h"

namespace velmoran {
namespace {

// The characters of bytes 0x80 to 0xFF; 0 for the one byte the code page leaves undefined.
constexpr char32_t kUpperHalf[128] = {
    0x0402,
    0x0403,
    0x201A,
    0x0453,
    0x201E,
    0x2026,
    0x2020,
    0x2021,  // 80
    0x20AC,
    0x2030,
    0x0409,
    0x2039,
    0x040A,
    0x040C,
    0x040B,
    0x040F,  // 88
    0x0452,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,  // 90
    0,
    0x2122,
    0x0459,
    0x203A,
    0x045A,
    0x045C,
    0x045B,
    0x045F,  // 98
    0x00A0,
    0x040E,
    0x045E,
    0x0408,
    0x00A4,
    0x0490,
    0x00A6,
    0x00A7,  // A0
    0x0401,
    0x00A9,
    0x0404,
    0x00AB,
    0x00AC,
    0x00AD,
    0x00AE,
    0x0407,  // A8
    0x00B0,
    0x00B1,
    0x0406,
    0x0456,
    0x0491,
    0x00B5,
    0x00B6,
    0x00B7,  // B0
    0x0451,
    0x2116,
    0x0454,
    0x00BB,
    0x0458,
    0x0405,
    0x0455,
    0x0457,  // B8
    // C0 to FF: А to я in alphabetical order.
    0x0410,
    0x0411,
    0x0412,
    0x0413,
    0x0414,
    0x0415,
    0x0416,
    0x0417,
    0x0418,
    0x0419,
    0x041A,
    0x041B,
    0x041C,
    0x041D,
    0x041E,
    0x041F,
    0x0420,
    0x0421,
    0x0422,
    0x0423,
    0x0424,
    0x0425,
    0x0426,
    0x0427,
    0x0428,
    0x0429,
    0x042A,
    0x042B,
    0x042C,
    0x042D,
    0x042E,
    0x042F,
    0x0430,
    0x0431,
    0x0432,
    0x0433,
    0x0434,
    0x0435,
    0x0436,
    0x0437,
    0x0438,
    0x0439,
    0x043A,
    0x043B,
    0x043C,
    0x043D,
    0x043E,
    0x043F,
    0x0440,
    0x0441,
    0x0442,
    0x0443,
    0x0444,
    0x0445,
    0x0446,
    0x0447,
    0x0448,
    0x0449,
    0x044A,
    0x044B,
    0x044C,
    0x044D,
    0x044E,
    0x044F,
};

// UTF-8 of a character of the Basic Multilingual Plane, written out here rather than taken
// from the code under test.
std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(NameCodePage, EveryByteDecodesToItsCharacterAndBack) {
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        std::string byte(1, static_cast<char>(b));
        char32_t c = b < 0x80 ? static_cast<char32_t>(b) : kUpperHalf[b - 0x80];
        if (c == 0) {
            EXPECT_EQ(DecodeName(byte), "\xEF\xBF\xBD");  // U+FFFD
            EXPECT_EQ(EncodeName("\xEF\xBF\xBD"), "?");
            continue;
        }
        EXPECT_EQ(DecodeName(byte), Utf8(c));
        EXPECT_EQ(EncodeName(Utf8(c)), byte);
    }
}

TEST(NameCodePage, NamesEndAtTheirFirstNulAndUnknownTextBecomesQuestionMarks) {
    EXPECT_EQ(DecodeName(std::string("\xE4\xEE\xEC\0\xE4", 5)), "дом");
    const struct {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"café", "caf?"},  // not in the code page
        {"日", "?"},
        {"😀", "?"},
        {"a\xFF\xD0"
         "b",
         "a??b"},  // malformed UTF-8: one '?' a byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeName(c.utf8), c.bytes) << c.utf8;
}

// Typed text is written exactly or refused with the character and the code page named.
TEST(NameCodePage, ExactEncodingRefusesWhatTheCodePageCannotHold) {
    const struct {
        std::string utf8;
        std::string bytesOrError;
        bool refused;
    } cases[] = {
        {"Дерево_", "\xC4\xE5\xF0\xE5\xE2\xEE_", false},
        {"€Ж", "\x88\xC6", false},  // the euro sign is 0x88 in Windows-1251
        {"", "", false},
        {"a😀", "The name code page Windows-1251 cannot hold the character \"😀\" (U+1F600)", true},
        {"中", "The name code page Windows-1251 cannot hold the character \"中\" (U+4E2D)", true},
        {"café", "The name code page Windows-1251 cannot hold the character \"é\" (U+00E9)", true},
        {std::string("a\0b", 3),
         "The name code page Windows-1251 cannot hold the character (U+0000)", true},
        {"ab\xFF", "The text is not valid UTF-8: byte 0xFF at position 2", true},
        {"\xED\xA0\x80", "The text is not valid UTF-8: byte 0xED at position 0",
         true},                                                                      // surrogate
        {"\xC0\x80", "The text is not valid UTF-8: byte 0xC0 at position 0", true},  // overlong NUL
        {"\xF4\x90\x80\x80", "The text is not valid UTF-8: byte 0xF4 at position 0", true},
        {"\xD0", "The text is not valid UTF-8: byte 0xD0 at position 0", true},  // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        try {
            EXPECT_EQ(EncodeNameExactly(c.utf8), c.bytesOrError);
            EXPECT_FALSE(c.refused);
        } catch (const Error& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(e.message(), c.bytesOrError);
        }
    }
}

}  // namespace
}  // namespace velmoran
