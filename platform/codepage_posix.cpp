// The name code page's system default on systems without one of their own: Windows-1251.

#include "platform/codepage_system.h"

namespace velmoran::system_code_page {

NameCodePage Table() {
    return NameCodePage::k1251;
}

std::string Decode(std::string_view text) {
    return DecodeName(text, NameCodePage::k1251);
}

std::string Encode(std::string_view utf8) {
    return EncodeName(utf8, NameCodePage::k1251);
}

std::string Name() {
    return NameCodePageName(NameCodePage::k1251);
}

}  // namespace velmoran::system_code_page
