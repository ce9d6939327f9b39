// The name code page's system default on Windows: the system's ANSI code page (GetACP). One
// with a table of this project's own is read through it; for any other single-byte code page
// both directions are table lookups, with the tables made once by asking the system about
// each of the 256 bytes; double-byte and UTF-8 code pages go through the system's
// conversions character by character.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/codepage_system.h"
#include "platform/utf8.h"

namespace velmoran::system_code_page {
namespace {

constexpr char32_t kReplacement = kReplacementCharacter;

// UTF-16 as UTF-8; a surrogate without its partner becomes U+FFFD.
void AppendUtf16(std::string& out, const wchar_t* text, int length) {
    for (int i = 0; i < length; ++i) {
        char32_t c = static_cast<char16_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length) {
            char32_t low = static_cast<char16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            c = kReplacement;
        AppendUtf8(out, c);
    }
}

// Appends the character that `bytes` stand for in code page `cp` as UTF-8, or returns false
// when they are no defined character there.
bool DecodeOne(UINT cp, const char* bytes, int length, std::string& out) {
    wchar_t wide[4];
    int n = ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes, length, wide, 4);
    if (n <= 0)
        return false;
    // Single-byte code pages give the bytes they leave undefined the C1 control of the same
    // number; those are no characters of the code page.
    if (n == 1 && length == 1 && static_cast<unsigned char>(bytes[0]) >= 0x80 && wide[0] >= 0x80 &&
        wide[0] <= 0x9F) {
        return false;
    }
    AppendUtf16(out, wide, n);
    return true;
}

struct CodePage {
    UINT cp = CP_ACP;
    bool single_byte = true;
    bool double_byte = false;
    std::array<std::string, 256> decoded;        // byte -> UTF-8 (single-byte code pages)
    std::unordered_map<char32_t, char> encoded;  // code point -> byte (single-byte code pages)

    CodePage() : cp(::GetACP()) {
        CPINFO info{};
        bool known = ::GetCPInfo(cp, &info) != 0;
        single_byte = !known || info.MaxCharSize == 1;
        double_byte = known && info.MaxCharSize == 2;
        if (!single_byte)
            return;
        for (int b = 0; b < 256; ++b) {
            char byte = static_cast<char>(b);
            if (b < 0x80) {
                decoded[b] = std::string(1, byte);
                continue;
            }
            if (!DecodeOne(cp, &byte, 1, decoded[b])) {
                AppendUtf8(decoded[b], kReplacement);
                continue;
            }
            // A defined byte of a single-byte code page is one UTF-16 unit: map it back.
            wchar_t wide[2];
            if (::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2) == 1) {
                encoded.emplace(static_cast<char16_t>(wide[0]), byte);
            }
        }
    }

    // A name of a code page with characters of more than one byte.
    void DecodeMultiByte(std::string_view text, std::string& out) const {
        if (!double_byte) {
            // UTF-8 and the like: the system turns what is not a character into U+FFFD.
            if (text.empty())
                return;
            int length = static_cast<int>(text.size());
            int n = ::MultiByteToWideChar(cp, 0, text.data(), length, nullptr, 0);
            if (n <= 0) {
                AppendUtf8(out, kReplacement);
                return;
            }
            std::wstring wide(static_cast<size_t>(n), L'\0');
            ::MultiByteToWideChar(cp, 0, text.data(), length, wide.data(), n);
            AppendUtf16(out, wide.data(), n);
            return;
        }
        size_t i = 0;
        while (i < text.size()) {
            auto b = static_cast<unsigned char>(text[i]);
            if (b < 0x80) {
                out += static_cast<char>(b);
                ++i;
                continue;
            }
            if (::IsDBCSLeadByteEx(cp, b) && i + 1 < text.size() &&
                DecodeOne(cp, text.data() + i, 2, out)) {
                i += 2;
                continue;
            }
            if (!DecodeOne(cp, text.data() + i, 1, out))
                AppendUtf8(out, kReplacement);
            ++i;
        }
    }

    // One code point in a code page with characters of more than one byte; '?' when the
    // code page cannot hold it.
    void EncodeMultiByte(char32_t c, std::string& out) const {
        if (c >= 0xD800 && c <= 0xDFFF) {
            out += '?';
            return;
        }
        if (cp == CP_UTF8) {
            AppendUtf8(out, c);
            return;
        }
        wchar_t wide[2];
        int wide_length = 1;
        if (c >= 0x10000) {
            wide[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            wide[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            wide_length = 2;
        } else {
            wide[0] = static_cast<wchar_t>(c);
        }
        char bytes[8];
        BOOL used_default = FALSE;
        int n = ::WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, wide, wide_length, bytes,
                                      sizeof bytes, nullptr, &used_default);
        if (n <= 0 || used_default) {
            out += '?';
            return;
        }
        out.append(bytes, static_cast<size_t>(n));
    }
};

const CodePage& SystemCodePage() {
    static const CodePage code_page;
    return code_page;
}

}  // namespace

NameCodePage Table() {
    static const NameCodePage table =
        NameCodePageFromNumber(static_cast<int>(::GetACP())).value_or(NameCodePage::kSystemDefault);
    return table;
}

std::string Decode(std::string_view text) {
    const auto& code_page = SystemCodePage();
    std::string out;
    out.reserve(text.size() * 2);
    if (!code_page.single_byte) {
        code_page.DecodeMultiByte(text, out);
        return out;
    }
    for (unsigned char b : text) {
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += code_page.decoded[b];
        }
    }
    return out;
}

std::string Name() {
    const UINT cp = SystemCodePage().cp;
    return cp == CP_UTF8 ? std::string("UTF-8") : "Windows-" + std::to_string(cp);
}

std::string Encode(std::string_view utf8) {
    const auto& code_page = SystemCodePage();
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        if (!NextUtf8(utf8, i, c)) {
            out += '?';
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        if (!code_page.single_byte) {
            code_page.EncodeMultiByte(c, out);
            continue;
        }
        auto it = code_page.encoded.find(c);
        out += it == code_page.encoded.end() ? '?' : it->second;
    }
    return out;
}

}  // namespace velmoran::system_code_page
