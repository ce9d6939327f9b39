// The name code pages: the default on systems without one of their own, Windows-1251, checked
// against a fixed table of its upper half; every code page's table against the system's iconv,
// byte by byte and character by character; the choice of the code page in use.

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/codepage.h"
#include "platform/codepage_system.h"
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
            EXPECT_EQ(DecodeName(byte, NameCodePage::kSystemDefault), "\xEF\xBF\xBD");  // U+FFFD
            EXPECT_EQ(EncodeName("\xEF\xBF\xBD", NameCodePage::kSystemDefault), "?");
            continue;
        }
        EXPECT_EQ(DecodeName(byte, NameCodePage::kSystemDefault), Utf8(c));
        EXPECT_EQ(EncodeName(Utf8(c), NameCodePage::kSystemDefault), byte);
    }
}

TEST(NameCodePage, NamesEndAtTheirFirstNulAndUnknownTextBecomesQuestionMarks) {
    EXPECT_EQ(DecodeName(std::string("\xE4\xEE\xEC\0\xE4", 5), NameCodePage::kSystemDefault),
              "дом");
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
        EXPECT_EQ(EncodeName(c.utf8, NameCodePage::kSystemDefault), c.bytes) << c.utf8;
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
            EXPECT_EQ(EncodeNameExactly(c.utf8, NameCodePage::kSystemDefault), c.bytesOrError);
            EXPECT_FALSE(c.refused);
        } catch (const Error& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(e.message(), c.bytesOrError);
        }
    }
}

// One character through iconv, or nothing when the conversion refuses it.
std::optional<std::string> Iconv(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        ADD_FAILURE() << "iconv cannot convert " << from << " to " << to;
    std::string out(16, '\0');
    char* inp = const_cast<char*>(in.data());
    size_t inleft = in.size();
    char* outp = out.data();
    size_t outleft = out.size();
    const size_t rc = iconv(cd, &inp, &inleft, &outp, &outleft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || rc > 0 || inleft != 0)
        return std::nullopt;  // refused, or replaced by something of iconv's choosing
    out.resize(out.size() - outleft);
    return out;
}

const char kReplacementUtf8[] = "\xEF\xBF\xBD";

TEST(NameCodePage, EveryTableAgreesWithIconvBothWays) {
    for (NameCodePage page : kNameCodePages) {
        if (page == NameCodePage::kSystemDefault)
            continue;
        const std::string iconv_name = "CP" + std::to_string(NameCodePageNumber(page));
        SCOPED_TRACE(iconv_name);
        // Every byte: its character or U+FFFD, and the character back to the byte.
        for (int b = 1; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const auto expected = Iconv("UTF-8", iconv_name.c_str(), byte);
            EXPECT_EQ(DecodeName(byte, page), expected.value_or(kReplacementUtf8)) << b;
            if (expected) {
                EXPECT_EQ(EncodeName(*expected, page), byte) << b;
            }
        }
        // Every character of the Basic Multilingual Plane: the byte iconv gives it, or '?' when
        // the code page has none, so that nothing is encoded into a byte left undefined.
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const std::string character = Utf8(c);
            const auto expected = Iconv(iconv_name.c_str(), "UTF-8", character);
            ASSERT_EQ(EncodeName(character, page), expected.value_or("?"))
                << std::hex << static_cast<uint32_t>(c);
        }
    }
}

TEST(NameCodePage, EveryRoutineReadsInTheCodePageGiven) {
    const std::string cyrillic = "\xC4\xE5\xF0\xE5\xE2\xEE";  // "Дерево" in Windows-1251
    EXPECT_EQ(NameCodePageName(NameCodePage::kSystemDefault), "Windows-1251");
    EXPECT_EQ(DecodeName(cyrillic, NameCodePage::kSystemDefault), "Дерево");
    EXPECT_EQ(DecodeName(cyrillic, NameCodePage::k1252), "Äåðåâî");
    EXPECT_EQ(EncodeName("Дерево", NameCodePage::k1252), "??????");
    EXPECT_EQ(NameCodePageName(NameCodePage::k1252), "Windows-1252");
    EXPECT_THROW(EncodeNameExactly("Дерево", NameCodePage::k1252), Error);
    EXPECT_EQ(EncodeNameExactly("Дерево", NameCodePage::k1251), cyrillic);
}

TEST(NameCodePage, NumbersAndNames) {
    const struct {
        NameCodePage page;
        int number;
        const char* name;
    } cases[] = {
        {NameCodePage::kSystemDefault, 0, "Windows-1251"},
        {NameCodePage::k1250, 1250, "Windows-1250"},
        {NameCodePage::k1251, 1251, "Windows-1251"},
        {NameCodePage::k1252, 1252, "Windows-1252"},
        {NameCodePage::k1253, 1253, "Windows-1253"},
        {NameCodePage::k1254, 1254, "Windows-1254"},
        {NameCodePage::k1257, 1257, "Windows-1257"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameCodePageNumber(c.page), c.number);
        EXPECT_EQ(NameCodePageFromNumber(c.number), c.page);
        EXPECT_EQ(NameCodePageName(c.page), c.name);
    }
    for (int number : {-1, 1, 437, 1255, 1256, 1258, 65001})
        EXPECT_EQ(NameCodePageFromNumber(number), std::nullopt) << number;
}

// Each code page holds its own letters and refuses another's, naming itself.
TEST(NameCodePage, ExactEncodingInEachCodePage) {
    const struct {
        NameCodePage page;
        std::string utf8;
        std::string bytesOrError;
        bool refused;
    } cases[] = {
        {NameCodePage::k1250, "Łódź", "\xA3\xF3\x64\x9F", false},
        {NameCodePage::k1250, "Å",
         "The name code page Windows-1250 cannot hold the character \"Å\" (U+00C5)", true},
        {NameCodePage::k1251, "Ёж", "\xA8\xE6", false},
        {NameCodePage::k1252, "Œuvre€", "\x8Cuvre\x80", false},
        {NameCodePage::k1252, "aД",
         "The name code page Windows-1252 cannot hold the character \"Д\" (U+0414)", true},
        {NameCodePage::k1253, "Ωμέγα", "\xD9\xEC\xDD\xE3\xE1", false},
        {NameCodePage::k1253, "Ά", "\xA2", false},
        {NameCodePage::k1254, "İğne", "\xDD\xF0ne", false},
        {NameCodePage::k1254, "Ω",
         "The name code page Windows-1254 cannot hold the character \"Ω\" (U+03A9)", true},
        {NameCodePage::k1257, "Ąžuolas", "\xC0\xFEuolas", false},
        {NameCodePage::k1257, "ß", "\xDF", false},
        {NameCodePage::k1257, "Ж",
         "The name code page Windows-1257 cannot hold the character \"Ж\" (U+0416)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        try {
            EXPECT_EQ(EncodeNameExactly(c.utf8, c.page), c.bytesOrError);
            EXPECT_FALSE(c.refused);
        } catch (const Error& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(e.message(), c.bytesOrError);
        }
    }
}

// Without a code page of its own the system default is Windows-1251, by its routines too.
TEST(NameCodePage, TheSystemDefaultHereIsWindows1251) {
    EXPECT_EQ(system_code_page::Table(), NameCodePage::k1251);
    EXPECT_EQ(system_code_page::Name(), "Windows-1251");
    EXPECT_EQ(system_code_page::Decode("\xE4\xEE\xEC"), "\xD0\xB4\xD0\xBE\xD0\xBC");
    EXPECT_EQ(system_code_page::Encode("\xD0\xB4\xD0\xBE\xD0\xBC"), "\xE4\xEE\xEC");
}

}  // namespace
}  // namespace velmoran
