// The draw distance as text: formatting, parsing, ranges and rounding.

#include "ops/draw_distance.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace velmoran {
namespace {

float FromBits(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

std::string Hex(float value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", std::bit_cast<uint32_t>(value));
    return text;
}

// The parse result as the float's bit pattern in hex, or the error message.
std::string Outcome(std::string_view text, char separator = '.') {
    try {
        return Hex(ParseDrawDistance(text, separator));
    } catch (const Error& error) {
        return error.message();
    }
}

const std::string kOverflow = "Floating point overflow";

std::string Invalid(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid floating point value";
}

std::string WithSeparator(std::string text, char separator) {
    for (char& c : text) {
        if (c == '.') {
            c = separator;
        }
    }
    return text;
}

TEST(DrawDistanceTest, FormatsAndReadsBackWithEitherSeparator) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {500.0f, "500"},
        {-250.75f, "-250.75"},
        {1.5f, "1.5"},
        {0.1f, "0.100000001490116"},
        {2.3f, "2.29999995231628"},
        {0.3f, "0.300000011920929"},  // sixteenth digit 9 rounds up
        {0.00015f, "0.000150000007124618"},
        {0.001f, "0.00100000004749745"},
        {0.0001f, "9.99999974737875E-5"},
        {9.5367431640625e-7f, "9.5367431640625E-7"},  // 2^-20, exact in 14 digits
        {123456789.0f, "123456792"},
        {1e10f, "10000000000"},      // zeros filled up to the decimal point
        {1e15f, "999999986991104"},  // the last exponent in fixed notation
        {1e16f, "1.00000002725642E16"},
        {1e20f, "1.00000002004088E20"},
        {-1e20f, "-1.00000002004088E20"},
        {FLT_MAX, "3.40282346638529E38"},
        {FLT_MIN, "1.17549435082229E-38"},
        {std::numeric_limits<float>::denorm_min(), "1.40129846432482E-45"},
        {FromBits(0x0004D601), "4.44112121E-40"},  // 4.44112120999999|9...: carry drops zeros
    };
    for (const auto& c : cases) {
        for (const char separator : {'.', ','}) {
            const std::string text = WithSeparator(c.text, separator);
            SCOPED_TRACE(text);
            EXPECT_EQ(FormatDrawDistance(c.value, separator), text);
            EXPECT_EQ(Outcome(text, separator), Hex(c.value));
        }
    }
}

TEST(DrawDistanceTest, FormatsZerosInfinitiesAndNans) {
    const struct {
        uint32_t bits;
        const char* text;
    } cases[] = {
        {0x00000000, "0"},   {0x80000000, "0"},    {0x7F800000, "INF"}, {0xFF800000, "-INF"},
        {0x7FC00000, "NAN"}, {0xFFC00000, "-NAN"}, {0x7FA00000, "NAN"}, {0xFFA00000, "-NAN"},
        {0x7F800001, "NAN"}, {0xFFFFFFFF, "-NAN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDrawDistance(FromBits(c.bits), ','), c.text) << std::hex << c.bits;
    }
}

TEST(DrawDistanceTest, AcceptsOnlyTheNumberSyntax) {
    const struct {
        const char* text;
        char separator;
        std::string expected;  // hex bits, or the error message
    } cases[] = {
        {"12.5", '.', Hex(12.5f)},
        {"12,5", ',', Hex(12.5f)},
        {"12,5", '.', Invalid("12,5")},
        {"12.5", ',', Invalid("12.5")},
        {"  -12.5  ", '.', Hex(-12.5f)},
        {"+7", '.', Hex(7.0f)},
        {"7.", '.', Hex(7.0f)},
        {".25", '.', Hex(0.25f)},
        {".", '.', Hex(0.0f)},
        {"-.", '.', Hex(-0.0f)},
        {",", ',', Hex(0.0f)},
        {"-0", '.', Hex(-0.0f)},
        {".e7", '.', Hex(0.0f)},
        {"000123.4500e-2", '.', Hex(1.2345f)},
        {"5e", '.', Hex(5.0f)},
        {"5E+", '.', Hex(5.0f)},
        {"5e-", '.', Hex(5.0f)},
        {"25e-1", '.', Hex(2.5f)},
        {"1e0000000001", '.', Hex(10.0f)},
        {"", '.', Invalid("")},
        {" ", '.', Invalid(" ")},
        {"+", '.', Invalid("+")},
        {"-", '.', Invalid("-")},
        {"e", '.', Invalid("e")},
        {"e5", '.', Invalid("e5")},
        {"+-1", '.', Invalid("+-1")},
        {"- 1", '.', Invalid("- 1")},
        {"\t1", '.', Invalid("\t1")},
        {"1\t", '.', Invalid("1\t")},
        {"1 2", '.', Invalid("1 2")},
        {"1..2", '.', Invalid("1..2")},
        {"1.2.3", '.', Invalid("1.2.3")},
        {"1,000.5", '.', Invalid("1,000.5")},
        {"1e5.0", '.', Invalid("1e5.0")},
        {"1e 5", '.', Invalid("1e 5")},
        {"0x10", '.', Invalid("0x10")},
        {"1f", '.', Invalid("1f")},
        {"INF", '.', Invalid("INF")},
        {"-inf", '.', Invalid("-inf")},
        {"NAN", '.', Invalid("NAN")},
        {"nan", '.', Invalid("nan")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Outcome(c.text, c.separator), c.expected)
            << "'" << c.text << "' with '" << c.separator << "'";
    }
}

TEST(DrawDistanceTest, HandlesRangeLimitsAndLongExponents) {
    // The extended range ends halfway above its maximum, at (2^65 - 1) * 2^16319, which is
    // 1.18973149535723176505351158982948866796...e4932.
    const std::string limit_digits = "1.18973149535723176505351158982948866796";
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        // Float range: FLT_MAX up to just below halfway to 2^128.
        {"3.4028235e38", Hex(FLT_MAX)},
        {"3.40282356e38", Hex(FLT_MAX)},
        {"-3.40282356e38", Hex(-FLT_MAX)},
        {"3.40282357e38", kOverflow},
        {"-3.40282357e38", kOverflow},
        {"1e39", kOverflow},
        {"1e500", kOverflow},
        // Subnormals and underflow: half the smallest subnormal (2^-150 = 7.0065e-46) goes to
        // the even zero, anything clearly above it to the smallest subnormal.
        {"1.40129846432482E-45", Hex(std::numeric_limits<float>::denorm_min())},
        {"7.1e-46", Hex(std::numeric_limits<float>::denorm_min())},
        {"7e-46", Hex(0.0f)},
        {"-7e-46", Hex(-0.0f)},
        {"1e-50", Hex(0.0f)},
        {"1.17549435e-38", Hex(FLT_MIN)},
        {"1e-499", Hex(0.0f)},
        {"-1e-4999", Hex(-0.0f)},
        // Exponent digits are read while the exponent is below 500.
        {"1e499", kOverflow},
        {"1e4999", Invalid("1e4999")},  // read fine, but beyond the extended range
        {"1e5000", Invalid("1e5000")},
        {"1e-5000", Invalid("1e-5000")},
        {"1e50000", Invalid("1e50000")},
        {"0.0001e4936", kOverflow},
        // Past the extended range the text is invalid, below it the float overflows.
        {"1e4932", kOverflow},
        {"1.18973149535723176502e4932", kOverflow},  // the extended maximum itself
        {limit_digits + "6e4932", kOverflow},
        {limit_digits + "7e4932", Invalid(limit_digits + "7e4932")},
        {"-" + limit_digits + "7e4932", Invalid("-" + limit_digits + "7e4932")},
        {std::string(10000, '9') + "e-4999", Invalid(std::string(10000, '9') + "e-4999")},
        {"1.2e4932", Invalid("1.2e4932")},
        {"0." + std::string(4990, '0') + "1e4999", Hex(1e8f)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Outcome(c.text), c.expected) << c.text.substr(0, 60);
    }
}

TEST(DrawDistanceTest, RoundsTwiceThroughA64BitSignificand) {
    // h = 1 + 2^-24 lies halfway between the floats 1 and 1 + 2^-23. A value within half a
    // 64-bit unit (2^-64) of it first rounds to h, which then goes to the even float 1.
    const std::string tie = "1.0000000596046447754448351086242752217003726400434970855712890625";
    const std::string many_zeros(5000, '0');
    const struct {
        std::string text;
        float expected;
    } cases[] = {
        {"1.0000000596046447753914720329472543003390683225006796419620513916015625",  // h+2^-70
         1.0f},
        {tie, 1.0f},  // h + 2^-64 exactly: ties to the even 64-bit value h
        {tie + "1", 1.00000011920928955078125f},
        {tie + many_zeros + "1", 1.00000011920928955078125f},  // sticky far beyond the digits
        {tie + many_zeros, 1.0f},
        // (1 + 2^-23 + 2^-24) - 2^-70: to the even float 1 + 2^-22 through the halfway value.
        {"1.0000001788139343261710279670527456996609316774993203580379486083984375",
         1.0000002384185791015625f},
        // 2^-150 + 2^-214: a 64-bit tie at half the smallest subnormal; it stays there and goes
        // to zero; a little more goes to the smallest subnormal.
        {"7.006492321624085354998470626279972606300239400165057144954180052793753212080494207066"
         "351271036400356517574757270856544003721105319526518684369875700213015079498291015625e-"
         "46",
         0.0f},
        {"7.006492321624085354998470626279972606300239400165057144954180052793753212080494207066"
         "3512710364003565175747572708565440037211053195265186843698757002130150794982910156251e-"
         "46",
         std::numeric_limits<float>::denorm_min()},
        // Long mantissas.
        {"1." + std::string(10000, '0'), 1.0f},
        {"0." + std::string(10000, '9'), 1.0f},
        {"0." + std::string(4990, '0') + "25e4991", 2.5f},
        {"2" + std::string(4000, '0') + "e-4000", 2.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Outcome(c.text), Hex(c.expected)) << c.text.substr(0, 60);
    }
}

// Every finite float must come back bit for bit from its text (-0 comes back as +0: "0").
void ExpectRoundTrip(float value, int& failures) {
    const std::string text = FormatDrawDistance(value, '.');
    const float back = ParseDrawDistance(text, '.');
    const float expected = value == 0.0f ? 0.0f : value;
    if (std::bit_cast<uint32_t>(back) != std::bit_cast<uint32_t>(expected) && ++failures <= 10) {
        ADD_FAILURE() << Hex(value) << " -> " << text << " -> " << Hex(back);
    }
}

TEST(DrawDistanceTest, RoundTripsFloats) {
    int failures = 0;
    std::vector<float> edges;
    // Zero and the smallest subnormals, the subnormal/normal boundary, the largest floats.
    for (uint32_t bits = 0; bits < 4096; ++bits) {
        for (const uint32_t base : {0x00000000u, 0x00800000u - 2048, 0x7F800000u - 4096}) {
            edges.push_back(FromBits(base + bits));
        }
    }
    // Powers of ten and of two with their neighbours.
    for (int exponent = -45; exponent <= 38; ++exponent) {
        const auto power = static_cast<float>(std::pow(10.0, exponent));
        edges.insert(edges.end(),
                     {power, std::nextafter(power, 0.0f), std::nextafter(power, FLT_MAX)});
    }
    for (int exponent = -149; exponent <= 127; ++exponent) {
        const float power = std::ldexp(1.0f, exponent);
        edges.insert(edges.end(),
                     {power, std::nextafter(power, 0.0f), std::nextafter(power, FLT_MAX)});
    }
    for (const float value : edges) {
        ExpectRoundTrip(value, failures);
        ExpectRoundTrip(-value, failures);
    }
    // Random bit patterns of either sign.
    std::mt19937 random(20240611);
    for (int i = 0; i < 300000; ++i) {
        const float value = FromBits(static_cast<uint32_t>(random()));
        if (std::isfinite(value)) {
            ExpectRoundTrip(value, failures);
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace velmoran
