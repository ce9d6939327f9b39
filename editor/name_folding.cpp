// The search's case-folding table for a name code page.

#include "editor/name_folding.h"

#include <algorithm>
#include <string>

#include "platform/utf8.h"

namespace velmoran {
namespace {

// The small letter of a capital, for the letters that the single-byte code pages hold
// (Latin, Greek, Cyrillic); any other character is its own.
char32_t SmallLetter(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    if (c == 0x130)
        return 'i';
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481) ||
        (c >= 0x490 && c <= 0x4BF))
        return c % 2 == 0 ? c + 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c % 2 == 1 ? c + 1 : c;
    if (c == 0x178)
        return 0xFF;
    if (c == 0x1A0 || c == 0x1AF)
        return c + 1;
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return c + 37;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 63;
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    return c;
}

}  // namespace

NameFoldingTable MakeNameFoldingTable(NameCodePage page) {
    NameFoldingTable fold{};
    for (int byte = 0; byte < 256; ++byte)
        fold[static_cast<size_t>(byte)] = static_cast<unsigned char>(byte);
    for (int byte = 1; byte < 256; ++byte) {
        const std::string text = DecodeName(std::string(1, static_cast<char>(byte)), page);
        size_t i = 0;
        char32_t code = 0;
        if (!NextUtf8(text, i, code) || i != text.size())
            continue;  // the system's double-byte code pages: a lead byte is no character
        const char32_t small = SmallLetter(code);
        if (small == code)
            continue;
        std::string smallText;
        AppendUtf8(smallText, small);
        const std::string encoded = EncodeName(smallText, page);
        if (encoded.size() == 1 && DecodeName(encoded, page) == smallText)
            fold[static_cast<size_t>(byte)] = static_cast<unsigned char>(encoded[0]);
    }
    return fold;
}

std::optional<size_t> FindName(const SceneDocument& document, Category category, size_t rows,
                               std::string_view text, NameCodePage page,
                               const NameFoldingTable& fold) {
    const std::string bytes = EncodeName(text, page);
    // A character the code page cannot hold is in no name, and neither is a NUL: a name's
    // text ends before its first NUL, and so does the text decoded from `bytes`.
    if (DecodeName(bytes, page) != text)
        return std::nullopt;
    rows = std::min(rows, RecordCount(document, category));
    // Comparing from the first byte settles most rows at once.
    const size_t length = bytes.size();
    for (size_t row = 0; row < rows; ++row) {
        const std::string_view name = RecordName(document, category, row);
        if (name.size() < length)
            continue;
        size_t i = 0;
        while (i < length && fold[static_cast<unsigned char>(name[i])] ==
                                 fold[static_cast<unsigned char>(bytes[i])])
            ++i;
        if (i == length && (name.size() == length || name[length] == '\0'))
            return row;
    }
    return std::nullopt;
}

}  // namespace velmoran
