// The search's folding tables, one for each name code page: capitals fold to their small
// letters within the code page; the rest stays.

#include "editor/name_folding.h"

#include <gtest/gtest.h>

namespace velmoran {
namespace {

TEST(NameFolding, CapitalsFoldToTheirSmallLettersInTheirCodePage) {
    const struct {
        NameCodePage page;
        unsigned char capital;
        unsigned char small;
    } cases[] = {
        {NameCodePage::k1250, 0xA3, 0xB3},  // Ł ł
        {NameCodePage::k1250, 0x8A, 0x9A},  // Š š
        {NameCodePage::k1251, 0xC4, 0xE4},  // Д д
        {NameCodePage::k1251, 0xA8, 0xB8},  // Ё ё
        {NameCodePage::k1251, 0x80, 0x90},  // Ђ ђ
        {NameCodePage::k1252, 0xC4, 0xE4},  // Ä ä
        {NameCodePage::k1252, 0x9F, 0xFF},  // Ÿ ÿ
        {NameCodePage::k1252, 0x8C, 0x9C},  // Œ œ
        {NameCodePage::k1253, 0xD3, 0xF3},  // Σ σ
        {NameCodePage::k1253, 0xA2, 0xDC},  // Ά ά
        {NameCodePage::k1254, 0xDD, 'i'},   // İ i
        {NameCodePage::k1254, 0xD0, 0xF0},  // Ğ ğ
        {NameCodePage::k1257, 0xC0, 0xE0},  // Ą ą
        {NameCodePage::k1257, 0xA8, 0xB8},  // Ø ø
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(NameCodePageName(c.page) + " byte " + std::to_string(c.capital));
        const NameFoldingTable fold = MakeNameFoldingTable(c.page);
        EXPECT_EQ(fold[c.capital], c.small);
        EXPECT_EQ(fold[c.small], c.small);
        EXPECT_EQ(fold['Q'], 'q');
    }
}

TEST(NameFolding, WhatIsNoCapitalStaysItself) {
    for (NameCodePage page : kNameCodePages) {
        SCOPED_TRACE(NameCodePageName(page));
        const NameFoldingTable fold = MakeNameFoldingTable(page);
        for (size_t byte : {0x00, 0x30, 0x5F, 0x7A, 0x98, 0xA0, 0xFF})
            EXPECT_EQ(fold[byte], byte) << byte;
        // Folding twice changes nothing more.
        for (int byte = 0; byte < 256; ++byte)
            EXPECT_EQ(fold[fold[static_cast<size_t>(byte)]], fold[static_cast<size_t>(byte)]);
    }
}

}  // namespace
}  // namespace velmoran
