// Placing a window frame wholly on the screen, scaling it down to fit there, and menu captions
// with an access key.

#include "editor/window.h"

#include <algorithm>
#include <cstdint>

#include "editor/layout.h"

namespace velmoran {

namespace {

int Place(int wanted, int size, int start, int length) {
    return std::max(start, std::min(wanted, start + length - size));
}

// `pixels` at 96 dpi scaled for `dpi`, rounded to the nearest as the Win32 window scales.
int Scaled(int pixels, int dpi) {
    return static_cast<int>((int64_t{pixels} * dpi + 48) / 96);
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

int FittingDpi(int dpi, const ScreenRect& work, int frameWidth, int frameHeight) {
    int fitting = std::max(dpi, kSmallestLayoutDpi);
    while (fitting > kSmallestLayoutDpi &&
           (Scaled(kClientWidth, fitting) + frameWidth > work.width ||
            Scaled(kClientHeight, fitting) + frameHeight > work.height))
        --fitting;
    return fitting;
}

}  // namespace velmoran
