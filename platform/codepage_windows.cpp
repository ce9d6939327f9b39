// The name code page's system default on Windows: the system's ANSI code page (GetACP). One
// with a table of this project's own is read through it; for any other single-byte code page
// both directions are table lookups, with the table made once by asking the system about
// each byte from 0x80 on; double-byte and UTF-8 code pages go through the system's
// conversions character by character.

#include "platform/windows_api.h"

#include <array>
#include <optional>
#include <string>

#include "platform/codepage_system.h"
#include "platform/single_byte.h"
#include "platform/utf16.h"
#include "platform/utf8.h"

namespace velmoran::system_code_page {
namespace {

constexpr char32_t kReplacement = kReplacementCharacter;

// Single-byte code pages give the bytes they leave undefined the C1 control of the same
// number; those are no characters of the code page.
bool IsUndefinedByte(unsigned char byte, wchar_t wide) {
    return byte >= 0x80 && wide >= 0x80 && wide <= 0x9F;
}

// Appends the character that `bytes` stand for in code page `cp` as UTF-8, or returns false
// when they are no defined character there.
bool DecodeOne(UINT cp, const char* bytes, int length, std::string& out) {
    wchar_t wide[4];
    int n = ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes, length, wide, 4);
    if (n <= 0)
        return false;
    if (n == 1 && length == 1 && IsUndefinedByte(static_cast<unsigned char>(bytes[0]), wide[0]))
        return false;
    out += WideToUtf8({wide, static_cast<size_t>(n)});
    return true;
}

// The characters of bytes 0x80 to 0xFF in single-byte code page `cp`, asked of the system
// byte by byte; 0 for a byte it leaves undefined.
std::array<char16_t, 128> UpperHalf(UINT cp) {
    std::array<char16_t, 128> upper{};
    for (size_t i = 0; i < upper.size(); ++i) {
        const char byte = static_cast<char>(0x80 + i);
        wchar_t wide[2];
        if (::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2) == 1 &&
            !IsUndefinedByte(static_cast<unsigned char>(byte), wide[0])) {
            upper[i] = static_cast<char16_t>(wide[0]);
        }
    }
    return upper;
}

struct CodePage {
    UINT cp = CP_ACP;
    bool double_byte = false;
    std::optional<SingleByteTable> table;  // for a single-byte code page

    CodePage() : cp(::GetACP()) {
        CPINFO info{};
        bool known = ::GetCPInfo(cp, &info) != 0;
        double_byte = known && info.MaxCharSize == 2;
        if (!known || info.MaxCharSize == 1)
            table.emplace(UpperHalf(cp));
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
            out += WideToUtf8(wide);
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
        std::u16string wide;
        AppendUtf16(wide, c);
        char bytes[8];
        BOOL used_default = FALSE;
        int n = ::WideCharToMultiByte(
            cp, WC_NO_BEST_FIT_CHARS, reinterpret_cast<const wchar_t*>(wide.data()),
            static_cast<int>(wide.size()), bytes, sizeof bytes, nullptr, &used_default);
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
    if (code_page.table)
        return DecodeSingleByte(text, *code_page.table);
    std::string out;
    out.reserve(text.size() * 2);
    code_page.DecodeMultiByte(text, out);
    return out;
}

std::string Name() {
    const UINT cp = SystemCodePage().cp;
    return cp == CP_UTF8 ? std::string("UTF-8") : "Windows-" + std::to_string(cp);
}

std::string Encode(std::string_view utf8) {
    const auto& code_page = SystemCodePage();
    if (code_page.table)
        return EncodeSingleByte(utf8, *code_page.table);
    return EncodeAsciiBased(
        utf8, [&code_page](char32_t c, std::string& out) { code_page.EncodeMultiByte(c, out); });
}

}  // namespace velmoran::system_code_page
