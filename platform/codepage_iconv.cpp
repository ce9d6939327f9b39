// The name code page through iconv: both directions are table lookups, with the tables made
// once by asking iconv about each of the 256 bytes.

#include <iconv.h>
#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/utf8.h"

namespace velmoran {
namespace {

// Converts names between Windows-1251 and UTF-8 through two tables that are built on first use and
// only read after that. The constructor asks iconv for the character of each byte; DecodeName
// looks bytes up in one table and EncodeName looks code points up in the other. ASCII skips the
// tables in both directions.
constexpr const char* kNameCodePage = "CP1251";
constexpr char32_t kReplacement = kReplacementCharacter;

struct CodePageTables {
    std::array<std::string, 256> decoded;        // byte -> UTF-8
    std::unordered_map<char32_t, char> encoded;  // code point -> byte

    CodePageTables() {
        iconv_t cd = iconv_open("UTF-32LE", kNameCodePage);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error("the name code page is not available");
        }
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            uint8_t out[8] = {};
            char* inp = &in;
            size_t inleft = 1;
            char* outp = reinterpret_cast<char*>(out);
            size_t outleft = sizeof out;
            // Puts the converter back in its initial state, so that a byte that failed leaves
            // nothing behind for the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            size_t rc = iconv(cd, &inp, &inleft, &outp, &outleft);
            char32_t c = kReplacement;
            // Exactly four bytes written means one code point: byte 0xC0 gives 10 04 00 00, that
            // is U+0410. Otherwise the byte decodes to the replacement character and gets no entry
            // for encoding.
            if (rc != static_cast<size_t>(-1) && outleft == sizeof out - 4) {
                c = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) |
                                          (static_cast<uint32_t>(out[3]) << 24));
                encoded.emplace(c, static_cast<char>(b));
            }
            AppendUtf8(decoded[b], c);
        }
        iconv_close(cd);
    }
};

const CodePageTables& Tables() {
    // Built once even when threads meet here; if the constructor throws, the next call tries
    // again.
    static const CodePageTables tables;
    return tables;
}

}  // namespace

std::string DecodeName(std::string_view bytes) {
    const auto& tables = Tables();
    std::string_view text = NameText(bytes);
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char b : text) {
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += tables.decoded[b];
        }
    }
    return out;
}

std::string NameCodePageName() {
    return "Windows-1251";
}

std::string EncodeName(std::string_view utf8) {
    const auto& tables = Tables();
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        // The loop relies on NextUtf8 moving i forward even when it returns false.
        if (!NextUtf8(utf8, i, c)) {
            out += '?';
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        auto it = tables.encoded.find(c);
        out += it == tables.encoded.end() ? '?' : it->second;
    }
    return out;
}

}  // namespace velmoran
