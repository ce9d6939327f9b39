#pragma once

// The draw distance (a float32 in the scene header) as text and back.

#include <string>
#include <string_view>

namespace velmoran {

// General format with 15 significant digits: "0" for either zero, "INF"/"-INF", "NAN"/"-NAN",
// fixed notation for decimal exponents -3..15, scientific ("1.5E-5", "1.00000002004088E20")
// otherwise. `separator` is the decimal separator.
std::string FormatDrawDistance(float value, char separator = '.');

// Parses the text as the draw-distance panel accepts it and returns the nearest float.
// Throws Error("'<text>' is not a valid floating point value") or
// Error("Floating point overflow").
float ParseDrawDistance(std::string_view text, char separator = '.');

}  // namespace velmoran
