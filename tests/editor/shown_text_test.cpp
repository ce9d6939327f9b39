// File names and paths as the window shows them: control characters visible, long ones
// shortened in the middle.

#include <gtest/gtest.h>

#include "editor/shown_text.h"

namespace velmoran::testing {
namespace {

TEST(ShownText, ControlCharactersAndBrokenUtf8BecomeVisible) {
    const struct {
        std::string in;
        std::string shown;
    } cases[] = {
        {"scene2.bin", "scene2.bin"},
        {"карта.bin", "карта.bin"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F"},
        {"C:\\Games\\scene2.bin", "C:\\Games\\scene2.bin"},
        {"c1\xc2\x85here", "c1\\u0085here"},
        {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\u2028para\\u2029"},
        {"bad\xff\xc3(", "bad\\xFF\\xC3("},
        {"\xe2\x82", "\\xE2\\x82"},
        {"🙂", "🙂"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisibleText(c.in), c.shown) << c.shown;
}

TEST(ShownText, LongTextKeepsItsBeginningAndEnd) {
    const std::string path = "/home/user/" + std::string(300, 'd') + "/maps/scene2.bin";
    const std::string shown = ShortenedText(path, 40);
    EXPECT_EQ(shown, "/home/user/dddddddd…dddd/maps/scene2.bin");
    EXPECT_EQ(ShortenedText("short.bin", 40), "short.bin");
    EXPECT_EQ(ShortenedText("abcdef", 6), "abcdef");
    EXPECT_EQ(ShortenedText("abcdefg", 6), "ab…efg");
    // Characters, not bytes, count; a made-visible one is kept or left out whole.
    EXPECT_EQ(ShortenedText("жжжжжжжжжж", 5), "жж…жж");
    EXPECT_EQ(ShortenedText("a\tbcdefgh\n", 7), "a\\t…h\\n");
    EXPECT_EQ(ShortenedText(std::string(1000000, 'x'), 9), "xxxx…xxxx");
    EXPECT_EQ(ShownName(std::string(1000, 'n')).size(), kShownNameLength - 1 + 3);
    EXPECT_EQ(ShownPath("/a/b\tc.bin"), "/a/b\\tc.bin");
}

}  // namespace
}  // namespace velmoran::testing
