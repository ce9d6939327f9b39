// The draw distance as text and back: 15 significant digits out, the nearest float in.

#include "ops/draw_distance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/error.h"

// Both directions work on exact values with integer arithmetic only, so the results are the same
// with every compiler and floating point unit.

namespace velmoran {
namespace {

// Unsigned integer of any size: little-endian base 2^32 limbs, no zero limb at the top (zero is
// the empty vector).
class BigUint {
  public:
    BigUint() = default;
    explicit BigUint(uint64_t value) {
        for (; value != 0; value >>= 32) {
            limbs_.push_back(static_cast<uint32_t>(value));
        }
    }

    bool IsZero() const { return limbs_.empty(); }

    int64_t BitLength() const {
        if (limbs_.empty()) {
            return 0;
        }
        return 32 * static_cast<int64_t>(limbs_.size() - 1) + std::bit_width(limbs_.back());
    }

    // *this = *this * factor + addend, factor > 0.
    void MulAdd(uint32_t factor, uint32_t addend) {
        uint64_t carry = addend;
        for (uint32_t& limb : limbs_) {
            const uint64_t product = uint64_t{limb} * factor + carry;
            limb = static_cast<uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limbs_.push_back(static_cast<uint32_t>(carry));
        }
    }

    // *this *= 5^count.
    void MulPow5(int64_t count) {
        constexpr uint32_t kPow5To13 = 1220703125;  // the largest power of five in 32 bits
        for (; count >= 13; count -= 13) {
            MulAdd(kPow5To13, 0);
        }
        uint32_t rest = 1;
        for (; count > 0; --count) {
            rest *= 5;
        }
        MulAdd(rest, 0);
    }

    // *this *= 2^bits.
    void ShiftLeft(int64_t bits) {
        if (limbs_.empty() || bits <= 0) {
            return;
        }
        const int shift = static_cast<int>(bits % 32);
        if (shift != 0) {
            uint32_t carry = 0;
            for (uint32_t& limb : limbs_) {
                const uint32_t out = limb >> (32 - shift);
                limb = (limb << shift) | carry;
                carry = out;
            }
            if (carry != 0) {
                limbs_.push_back(carry);
            }
        }
        if (bits >= 32) {
            limbs_.insert(limbs_.begin(), static_cast<size_t>(bits / 32), 0u);
        }
    }

    // *this /= divisor; returns the remainder.
    uint32_t DivSmall(uint32_t divisor) {
        uint64_t remainder = 0;
        for (size_t i = limbs_.size(); i-- > 0;) {
            const uint64_t current = (remainder << 32) | limbs_[i];
            limbs_[i] = static_cast<uint32_t>(current / divisor);
            remainder = current % divisor;
        }
        Trim();
        return static_cast<uint32_t>(remainder);
    }

    // *this -= other, other <= *this.
    void Subtract(const BigUint& other) {
        uint64_t borrow = 0;
        for (size_t i = 0; i < limbs_.size(); ++i) {
            if (i >= other.limbs_.size() && borrow == 0) {
                break;
            }
            const uint64_t take = (i < other.limbs_.size() ? other.limbs_[i] : 0u) + borrow;
            borrow = limbs_[i] < take ? 1 : 0;
            limbs_[i] = static_cast<uint32_t>(limbs_[i] - take);
        }
        Trim();
    }

    // -1, 0 or 1 as a <, ==, > b.
    static int Compare(const BigUint& a, const BigUint& b) {
        if (a.limbs_.size() != b.limbs_.size()) {
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        }
        for (size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) {
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
            }
        }
        return 0;
    }

    // Decimal digits without leading zeros ("0" for zero).
    std::string ToDecimal() const {
        BigUint rest = *this;
        std::vector<uint32_t> groups;  // groups of nine digits, least significant first
        while (!rest.IsZero()) {
            groups.push_back(rest.DivSmall(1000000000));
        }
        if (groups.empty()) {
            return "0";
        }
        std::string out = std::to_string(groups.back());
        for (size_t i = groups.size() - 1; i-- > 0;) {
            const std::string group = std::to_string(groups[i]);
            out.append(9 - group.size(), '0');
            out += group;
        }
        return out;
    }

  private:
    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) {
            limbs_.pop_back();
        }
    }

    std::vector<uint32_t> limbs_;
};

// ---- Text form ----

constexpr size_t kShownDigits = 15;

// Float fields: sign bit, 8-bit biased exponent, 23-bit fraction (implicit leading 1 when the
// exponent field is not zero). value = m * 2^e with m < 2^24 and e = biased - 150, or e = -149
// for subnormals.
constexpr int kFloatFractionBits = 23;
constexpr uint32_t kFloatFractionMask = (1u << kFloatFractionBits) - 1;
constexpr uint32_t kFloatExponentMask = 0xFF;

// ---- Parser ----

// Exponent digits are taken while the exponent read so far is below this.
constexpr int kExponentDigitLimit = 500;

// Significant digits kept exactly; the digits past them only count as "something more" (sticky).
// In the range handled exactly (10^-46 <= value < 10^39) every point where the rounding changes
// is a multiple of 2^-217 below 2^130: fewer than 260 significant digits. Cutting at 800 digits
// (last kept place 10^-761 or finer) therefore never moves a value across such a point.
constexpr size_t kKeptDigits = 800;

// value = 0.d1d2... * 10^E. Below 10^-46 (E <= -46) the value is under half the smallest
// subnormal float (2^-150 = 7.0e-46) and gives zero; from 10^39 (E >= 40) it exceeds the float
// range (2^128 = 3.4e38).
constexpr int64_t kZeroBelowExponent = -45;
constexpr int64_t kOverflowFromExponent = 40;

// The first rounding is to a 64-bit significand with the exponent range of the x87 extended
// type; its largest value is (2^64 - 1) * 2^16320. A value from halfway to 2^16384, i.e. from
// (2^65 - 1) * 2^16319, rounds beyond it (the tie goes to the even 2^16384). Returns the decimal
// digits of that integer.
const std::string& ExtendedOverflowDigits() {
    static const std::string digits = [] {
        BigUint limit(std::numeric_limits<uint64_t>::max());
        limit.MulAdd(2, 1);  // 2^65 - 1
        limit.ShiftLeft(16319);
        return limit.ToDecimal();
    }();
    return digits;
}

// True when 0.digits * 10^exp10 (digits without leading or trailing zeros) is at least the
// extended overflow limit.
bool BeyondExtendedRange(const std::string& digits, int64_t exp10) {
    const std::string& limit = ExtendedOverflowDigits();  // an integer: 0.limit * 10^size
    const auto limit_exp10 = static_cast<int64_t>(limit.size());
    if (exp10 != limit_exp10) {
        return exp10 > limit_exp10;
    }
    // The limit is not a multiple of ten, so it has no trailing zeros either.
    const int order = digits.compare(limit);
    return order >= 0;
}

// Rounds 0.digits * 10^exp10 (digits without leading or trailing zeros, -45 <= exp10 <= 39)
// first to a 64-bit significand, ties to even, then that to the nearest float, ties to even.
// Returns the magnitude; throws on float overflow.
float RoundToFloat(const std::string& digits, int64_t exp10) {
    const size_t kept = std::min(digits.size(), kKeptDigits);
    bool sticky = digits.size() > kept;  // the dropped digits end in a non-zero digit

    // value ~ numerator / denominator * 2^exp2
    BigUint numerator;
    for (size_t i = 0; i < kept;) {
        uint32_t group = 0;
        uint32_t scale = 1;
        for (int n = 0; n < 9 && i < kept; ++n, ++i) {
            group = group * 10 + static_cast<uint32_t>(digits[i] - '0');
            scale *= 10;
        }
        numerator.MulAdd(scale, group);
    }
    BigUint denominator(1);
    const int64_t pow10 = exp10 - static_cast<int64_t>(kept);
    if (pow10 >= 0) {
        numerator.MulPow5(pow10);
    } else {
        denominator.MulPow5(-pow10);
    }
    int64_t exp2 = pow10;

    // Scale so that 1 <= numerator / denominator < 2; then value ~ quotient * 2^exp2.
    const int64_t shift = numerator.BitLength() - denominator.BitLength();
    if (shift > 0) {
        denominator.ShiftLeft(shift);
    } else {
        numerator.ShiftLeft(-shift);
    }
    exp2 += shift;
    if (BigUint::Compare(numerator, denominator) < 0) {
        numerator.ShiftLeft(1);
        --exp2;
    }

    // The quotient bit by bit: 64 significand bits, one round bit, the rest as sticky.
    uint64_t significand = 0;
    bool round_bit = false;
    for (int bit = 0; bit <= 64; ++bit) {
        if (bit > 0) {
            numerator.ShiftLeft(1);
        }
        const bool one = BigUint::Compare(numerator, denominator) >= 0;
        if (one) {
            numerator.Subtract(denominator);
        }
        if (bit < 64) {
            significand = (significand << 1) | (one ? 1u : 0u);
        } else {
            round_bit = one;
        }
    }
    sticky = sticky || !numerator.IsZero();

    // First rounding: 64 bits, ties to even. Values here are far inside the extended normal range.
    if (round_bit && (sticky || (significand & 1) != 0)) {
        if (significand == std::numeric_limits<uint64_t>::max()) {
            significand = uint64_t{1} << 63;
            ++exp2;
        } else {
            ++significand;
        }
    }
    // Now value = significand * 2^(exp2 - 63), top bit at 2^exp2.

    // Second rounding: 24 bits for normal floats (from 2^-126), a unit of 2^-149 below.
    const int64_t dropped = exp2 >= -126 ? 64 - 24 : -149 - (exp2 - 63);
    if (dropped > 64) {
        return 0.0f;  // below half the smallest subnormal
    }
    const uint64_t kept_bits = dropped == 64 ? 0 : significand >> dropped;
    const uint64_t rest =
        dropped == 64 ? significand : significand & ((uint64_t{1} << dropped) - 1);
    const uint64_t half = uint64_t{1} << (dropped - 1);
    uint64_t result = kept_bits;
    if (rest > half || (rest == half && (kept_bits & 1) != 0)) {
        ++result;
    }
    const int64_t result_exp2 = exp2 - 63 + dropped;  // value = result * 2^result_exp2
    // result <= 2^24; the float range ends below 2^128.
    if (result != 0 && static_cast<int64_t>(std::bit_width(result)) + result_exp2 > 128) {
        throw Error("Floating point overflow");
    }
    return std::ldexp(static_cast<float>(result), static_cast<int>(result_exp2));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Format: "0" | ["-"] ("INF" | "NAN") | ["-"] fixed | ["-"] d[<sep>ddd]E[-]x
// with at most 15 significant digits and no trailing zeros after the separator.
std::string FormatDrawDistance(float value, char separator) {
    const auto bits = std::bit_cast<uint32_t>(value);
    const std::string sign = (bits >> 31) != 0 ? "-" : "";
    const uint32_t biased = (bits >> kFloatFractionBits) & kFloatExponentMask;
    const uint32_t fraction = bits & kFloatFractionMask;
    if (biased == kFloatExponentMask) {
        return sign + (fraction != 0 ? "NAN" : "INF");
    }
    if (biased == 0 && fraction == 0) {
        return "0";
    }

    // Exact decimal expansion: m * 2^e, or m * 5^-e / 10^-e for negative e.
    const uint32_t m = biased == 0 ? fraction : fraction | (1u << kFloatFractionBits);
    const int e = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    BigUint n(m);
    int64_t scale = 0;
    if (e >= 0) {
        n.ShiftLeft(e);
    } else {
        n.MulPow5(-e);
        scale = -e;
    }
    std::string digits = n.ToDecimal();
    int64_t exp10 = static_cast<int64_t>(digits.size()) - scale;  // |value| = 0.digits * 10^exp10

    // 15 significant digits, half-up on the sixteenth alone.
    if (digits.size() > kShownDigits) {
        const bool round_up = digits[kShownDigits] >= '5';
        digits.resize(kShownDigits);
        if (round_up) {
            size_t i = kShownDigits;
            while (i > 0 && digits[i - 1] == '9') {
                digits[--i] = '0';
            }
            if (i == 0) {
                digits = "1";
                ++exp10;
            } else {
                ++digits[i - 1];
            }
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    const auto count = static_cast<int64_t>(digits.size());

    std::string out = sign;
    if (exp10 > 0 && exp10 <= 15) {
        // Fixed, integer part first: "500", "250.75".
        if (count <= exp10) {
            out += digits;
            out.append(static_cast<size_t>(exp10 - count), '0');
        } else {
            out.append(digits, 0, static_cast<size_t>(exp10));
            out += separator;
            out.append(digits, static_cast<size_t>(exp10));
        }
    } else if (exp10 <= 0 && exp10 >= -3) {
        // Fixed below one: "0.000150000007124618".
        out += '0';
        out += separator;
        out.append(static_cast<size_t>(-exp10), '0');
        out += digits;
    } else {
        // Scientific: "9.99999974737875E-5", "1E20".
        out += digits[0];
        if (count > 1) {
            out += separator;
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exp10 - 1);
    }
    return out;
}

// Format: blanks, optional sign, digits [<sep> digits] (at least the separator), optional
// exponent "E"/"e" [sign] digits (possibly none), blanks. Blanks are spaces only.
float ParseDrawDistance(std::string_view text, char separator) {
    const auto invalid = [&] {
        return Error("'" + std::string(text) + "' is not a valid floating point value");
    };
    const size_t size = text.size();
    size_t pos = 0;
    while (pos < size && text[pos] == ' ') {
        ++pos;
    }
    bool negative = false;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const size_t int_begin = pos;
    while (pos < size && IsDigit(text[pos])) {
        ++pos;
    }
    const size_t int_end = pos;
    size_t frac_begin = pos;
    size_t frac_end = pos;
    if (pos < size && text[pos] == separator) {
        frac_begin = ++pos;
        while (pos < size && IsDigit(text[pos])) {
            ++pos;
        }
        frac_end = pos;
    } else if (int_begin == int_end) {
        throw invalid();  // no mantissa
    }
    int exponent = 0;
    bool exponent_negative = false;
    if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
            exponent_negative = text[pos] == '-';
            ++pos;
        }
        while (pos < size && IsDigit(text[pos]) && exponent < kExponentDigitLimit) {
            exponent = exponent * 10 + (text[pos] - '0');
            ++pos;
        }
    }
    while (pos < size && text[pos] == ' ') {
        ++pos;
    }
    if (pos != size) {
        throw invalid();
    }

    // Significant digits of integer and fraction part: |value| = 0.digits * 10^exp10.
    std::string digits;
    digits.reserve((int_end - int_begin) + (frac_end - frac_begin));
    int64_t exp10 = static_cast<int64_t>(int_end - int_begin);
    for (size_t i = int_begin; i < frac_end; ++i) {
        if (i >= int_end && i < frac_begin) {
            continue;  // the separator
        }
        if (digits.empty() && text[i] == '0') {
            --exp10;  // leading zero
        } else {
            digits += text[i];
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    exp10 += exponent_negative ? -exponent : exponent;

    float magnitude = 0.0f;
    if (digits.empty() || exp10 < kZeroBelowExponent) {
        magnitude = 0.0f;
    } else if (exp10 >= kOverflowFromExponent) {
        if (BeyondExtendedRange(digits, exp10)) {
            throw invalid();
        }
        throw Error("Floating point overflow");
    } else {
        magnitude = RoundToFloat(digits, exp10);
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace velmoran
