// File names and paths as shown: control characters visible, long ones shortened in the middle.

#include "editor/shown_text.h"

#include <vector>

#include "platform/utf8.h"

namespace velmoran {
namespace {

constexpr std::string_view kEllipsis = "…";

void AppendHex(std::string& out, std::string_view prefix, unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

// One character of `text` as shown, in UTF-8.
struct Shown {
    std::string text;
    size_t width = 1;  // characters on the screen
};

// Each character of `text` as it is shown, one piece each.
std::vector<Shown> ShownCharacters(std::string_view text) {
    std::vector<Shown> shown;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        char32_t c = 0;
        Shown piece;
        if (!NextUtf8(text, i, c)) {
            AppendHex(piece.text, "\\x", static_cast<unsigned char>(text[start]), 2);
        } else if (c == '\t') {
            piece.text = "\\t";
        } else if (c == '\n') {
            piece.text = "\\n";
        } else if (c == '\r') {
            piece.text = "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            AppendHex(piece.text, "\\x", static_cast<unsigned>(c), 2);
        } else if ((c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) {
            AppendHex(piece.text, "\\u", static_cast<unsigned>(c), 4);
        } else {
            piece.text.assign(text.substr(start, i - start));
        }
        if (piece.text.front() == '\\')
            piece.width = piece.text.size();
        shown.push_back(std::move(piece));
    }
    return shown;
}

}  // namespace

std::string VisibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const Shown& piece : ShownCharacters(text))
        out += piece.text;
    return out;
}

std::string ShortenedText(std::string_view text, size_t limit) {
    const std::vector<Shown> shown = ShownCharacters(text);
    size_t width = 0;
    for (const Shown& piece : shown)
        width += piece.width;
    std::string out;
    if (width <= limit) {
        for (const Shown& piece : shown)
            out += piece.text;
        return out;
    }
    // The room beside the ellipsis, a little more of it for the end, which holds the file
    // name.
    const size_t room = limit > 0 ? limit - 1 : 0;
    const size_t headRoom = room / 2;
    const size_t tailRoom = room - headRoom;
    size_t head = 0;
    size_t headWidth = 0;
    while (head < shown.size() && headWidth + shown[head].width <= headRoom)
        headWidth += shown[head++].width;
    size_t tail = shown.size();
    size_t tailWidth = 0;
    while (tail > head && tailWidth + shown[tail - 1].width <= tailRoom)
        tailWidth += shown[--tail].width;
    for (size_t i = 0; i < head; ++i)
        out += shown[i].text;
    out += kEllipsis;
    for (size_t i = tail; i < shown.size(); ++i)
        out += shown[i].text;
    return out;
}

std::string ShownName(std::string_view name) {
    return ShortenedText(name, kShownNameLength);
}

std::string ShownPath(std::string_view path) {
    return ShortenedText(path, kShownPathLength);
}

}  // namespace velmoran
