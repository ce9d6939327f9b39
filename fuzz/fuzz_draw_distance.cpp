// The draw-distance text: parsing arbitrary text and formatting arbitrary float bits, with
// "." and with "," as the decimal separator.
//
// Parsing either gives a finite float or fails with one of its two messages. A parsed value
// is shown and parsed again to the same float (a negative zero comes back as a positive
// one); blanks around the text change nothing; a text read with "." reads the same with ","
// once its separator is swapped. Formatting the first four bytes as a float never fails: a
// finite value parses back to itself, an infinity or not-a-number shows as INF or NAN with
// its sign and is refused by the parser.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "ops/draw_distance.h"
#include "platform/byte_order.h"
#include "platform/error.h"

namespace {

using velmoran::Error;
using velmoran::FloatBits;

std::optional<float> Parse(const std::string& text, char separator) {
    try {
        float value = velmoran::ParseDrawDistance(text, separator);
        FUZZ_CHECK(std::isfinite(value), "a parsed draw distance is not finite: " + text);
        return value;
    } catch (const Error& e) {
        // what() is a C string: a NUL inside the text ends the message there.
        const std::string message = e.what();
        const std::string invalid = "'" + text + "' is not a valid floating point value";
        FUZZ_CHECK(message == invalid.c_str() || message == "Floating point overflow",
                   "unexpected message \"" + message + "\" for \"" + text + "\"");
        return std::nullopt;
    }
}

// The float a shown value stores again: itself, but a negative zero becomes a positive one.
uint32_t ShownBits(float value) {
    return value == 0.0f ? 0u : FloatBits(value);
}

void CheckShownValueParsesBack(float value, char separator) {
    const std::string shown = velmoran::FormatDrawDistance(value, separator);
    std::optional<float> back = Parse(shown, separator);
    FUZZ_CHECK(back.has_value(), "a shown value does not parse: \"" + shown + "\"");
    FUZZ_CHECK(FloatBits(*back) == ShownBits(value), "\"" + shown + "\" parses to another float");
}

void CheckText(const std::string& text) {
    for (char separator : {'.', ','}) {
        std::optional<float> value = Parse(text, separator);
        if (!value)
            continue;
        CheckShownValueParsesBack(*value, separator);

        std::optional<float> padded = Parse("  " + text + " ", separator);
        FUZZ_CHECK(padded && FloatBits(*padded) == FloatBits(*value),
                   "blanks around \"" + text + "\" change its value");

        if (separator == '.') {
            std::string swapped = text;
            for (char& c : swapped) {
                if (c == '.')
                    c = ',';
            }
            std::optional<float> with_comma = Parse(swapped, ',');
            FUZZ_CHECK(with_comma && FloatBits(*with_comma) == FloatBits(*value),
                       "\"" + text + "\" reads otherwise with ',' as the separator");
        }
    }
}

void CheckBits(uint32_t bits) {
    const float value = velmoran::BitsToFloat(bits);
    for (char separator : {'.', ','}) {
        if (std::isfinite(value)) {
            CheckShownValueParsesBack(value, separator);
            continue;
        }
        const std::string shown = velmoran::FormatDrawDistance(value, separator);
        const std::string sign = (bits >> 31) != 0 ? "-" : "";
        FUZZ_CHECK(shown == sign + (std::isinf(value) ? "INF" : "NAN"),
                   "a value that is no finite number shows as \"" + shown + "\"");
        FUZZ_CHECK(!Parse(shown, separator), "\"" + shown + "\" parses");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckText(text);
    if (size >= 4)
        CheckBits(velmoran::LoadU32(data));
    return 0;
}
