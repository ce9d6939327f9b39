// Placing a window frame wholly on the screen, and menu captions with an access key.

#include "editor/window.h"

#include <algorithm>

namespace velmoran {

namespace {

int Place(int wanted, int size, int start, int length) {
    return std::max(start, std::min(wanted, start + length - size));
}

}  // namespace

std::string AccessKeyCaption(std::string_view text, size_t accessKey) {
    std::string caption;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == accessKey || text[i] == '&')
            caption += '&';
        caption += text[i];
    }
    return caption;
}

ScreenRect PlaceOnScreen(const ScreenRect& wanted, const ScreenRect& available) {
    ScreenRect placed = wanted;
    placed.left = Place(wanted.left, wanted.width, available.left, available.width);
    placed.top = Place(wanted.top, wanted.height, available.top, available.height);
    return placed;
}

}  // namespace velmoran
