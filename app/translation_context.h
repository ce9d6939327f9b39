#pragma once

// The context of the window's captions in its translations; each caption is told apart within
// it by its control's or menu item's name.

namespace velmoran {

inline constexpr const char* kTranslationContext = "Layout";

}  // namespace velmoran
