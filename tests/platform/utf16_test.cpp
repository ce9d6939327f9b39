// UTF-16 and UTF-8 both ways, well-formed and malformed.

#include <gtest/gtest.h>

#include "platform/utf16.h"

namespace velmoran {
namespace {

// Checks Utf16ToUtf8 and Utf8ToUtf16 against fixed texts. One table of well-formed pairs runs in
// both directions, so a row has to convert exactly either way. Malformed input has a test of its
// own, since replacement characters lose the original and cannot be turned back.
struct Utf16Case {
    const char* what;
    std::u16string utf16;
    std::string utf8;
};

TEST(Utf16, BothDirectionsAgreeOnWellFormedText) {
    const Utf16Case cases[] = {
        {"empty", u"", ""},
        {"ASCII", u"scene2.bin", "scene2.bin"},
        {"Cyrillic", u"\u0434\u043E\u043C", "\xD0\xB4\xD0\xBE\xD0\xBC"},
        {"fullwidth digits", u"\uFF11\uFF12", "\xEF\xBC\x91\xEF\xBC\x92"},
        {"Japanese", u"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"surrogate pair", u"a\U0001F600b",
         "a\xF0\x9F\x98\x80"
         "b"},
        {"no-break space", u"1\u00A0000",
         "1\xC2\xA0"
         "000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.what;
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.what;
    }
}

TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    // D800 needs a low surrogate after it, and 'b' is none: the lone half becomes one replacement
    // character and 'b' is kept, not swallowed as its partner.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t{0xD800}, u'b'}), "a" + replacement + "b");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xDC00}}), replacement);
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'x', char16_t{0xD83D}}), "x" + replacement);
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xD0"), u"\uFFFD");  // cut short
    // An encoded surrogate and an overlong form are no characters: each byte is replaced.
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");
}

}  // namespace
}  // namespace velmoran
