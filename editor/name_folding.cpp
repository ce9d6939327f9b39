// The search's case-folding table for a name code page.

#include "editor/name_folding.h"

#include <algorithm>
#include <string>

#include "platform/letter_case.h"
#include "platform/utf8.h"

namespace velmoran {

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
