// Bytes shown as UTF-8 text: well-formed sequences as they are, every other byte as "\xHH".

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"

namespace velmoran {
namespace {

TEST(ShowInvalidUtf8, KeepsUtf8AndShowsEveryOtherByteInHex) {
    const struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"scene2.bin", "scene2.bin"},
        {"\xD0\xB4\xD0\xBE\xD0\xBC \xE2\x82\xAC \xF0\x9F\x99\x82",
         "\xD0\xB4\xD0\xBE\xD0\xBC \xE2\x82\xAC \xF0\x9F\x99\x82"},
        // A Windows-1251 name: each byte alone.
        {"\xE4\xEE\xEC.bin", "\\xE4\\xEE\\xEC.bin"},
        // Cut short, overlong, a surrogate, past U+10FFFF, a lone continuation byte.
        {"a\xD0", "a\\xD0"},
        {"\xC0\x80", "\\xC0\\x80"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"\x80x", "\\x80x"},
        {std::string("\0\xFF", 2), std::string("\0\\xFF", 5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShowInvalidUtf8(c.bytes), c.shown) << c.shown;
}

}  // namespace
}  // namespace velmoran
