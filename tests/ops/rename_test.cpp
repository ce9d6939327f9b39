#include <gtest/gtest.h>

#include <climits>

#include "ops/exchange.h"
#include "ops/rename.h"
#include "support/test_support.h"

namespace velmoran {
namespace {

using testing::ByteBuilder;
using testing::Name;

// A document holding one record of each kind named `name` (bytes as stored).
SceneDocument OneOfEach(const std::string& name, uint32_t root_size) {
    SceneDocument d;
    ImportDncBytes(ByteBuilder().object(name, "tail"), d);
    ImportDncBytes(ByteBuilder().definition(name, "tail"), d);
    ImportDncBytes(ByteBuilder().initScript(name, "data"), d);
    ImportDncBytes(ByteBuilder().uvScrolling(name), d);
    d.sceneHeader.rootSize = root_size;
    return d;
}

int32_t LengthField(SceneDocument& d, Category c) {
    return WithCollection(d, c, [](auto& records) { return records[0].nameCount(); });
}

uint32_t SizeField(const SceneDocument& d, Category c) {
    return WithCollection(d, c, [](const auto& records) { return records[0].size; });
}

TEST(Rename, NamesAndSizesFollowTheNewLength) {
    struct Case {
        const char* what;
        std::string old_name, prefix, postfix, new_name;
        int32_t old_field_bias_free, new_field_bias_free;  // without the 6 of nameSize
    } cases[] = {
        {"2-byte prefix, 3-byte postfix", Name("abcd"), "p_", "_sf", Name("p_abcd_sf"), 5, 10},
        {"both empty keep the name", Name("abcd"), "", "", Name("abcd"), 5, 5},
        {"last byte not a NUL is replaced", "abcd", "", "", Name("abc"), 4, 4},
        {"empty name", "", "<", ">", Name("<>"), 0, 3},
        {"empty name, empty texts", "", "", "", Name(""), 0, 1},
    };
    const Category categories[] = {Category::kObjects, Category::kDefinitions,
                                   Category::kInitScripts, Category::kOther};
    for (const auto& c : cases) {
        for (Category category : categories) {
            SCOPED_TRACE(std::string(c.what) + " / category " +
                         std::to_string(static_cast<int>(category)));
            SceneDocument d = OneOfEach(c.old_name, 5000);
            int32_t bias =
                category == Category::kObjects || category == Category::kDefinitions ? 6 : 0;
            ASSERT_EQ(LengthField(d, category), c.old_field_bias_free + bias);
            uint32_t old_size = SizeField(d, category);
            RenameRecord(d, category, 0, c.prefix, c.postfix);
            EXPECT_EQ(RecordName(d, category, 0), c.new_name);
            EXPECT_EQ(LengthField(d, category), c.new_field_bias_free + bias);
            int32_t delta = c.new_field_bias_free - c.old_field_bias_free;
            EXPECT_EQ(SizeField(d, category), old_size + static_cast<uint32_t>(delta));
            EXPECT_EQ(d.sceneHeader.rootSize, 5000u + static_cast<uint32_t>(delta));
        }
    }
}

TEST(Rename, ArithmeticWrapsInThirtyTwoBits) {
    // A nameSize of -2147483648 reads as an empty name; the old count still comes off.
    SceneDocument d;
    ImportDncBytes(ByteBuilder().u16(kObjectTag).u32(12).u16(0x10).i32(INT32_MIN), d);
    d.sceneHeader.rootSize = 10;
    RenameRecord(d, Category::kObjects, 0, "", "");
    EXPECT_EQ(d.objects[0].name, Name(""));
    EXPECT_EQ(d.objects[0].nameSize, 7);
    EXPECT_EQ(d.objects[0].size, 12u - 0x80000000u + 7u);
    EXPECT_EQ(d.sceneHeader.rootSize, 10u - 0x80000000u + 7u);
}

TEST(Rename, RenamingTwicePutsThePrefixInFrontTwice) {
    SceneDocument d = OneOfEach(Name("x"), 0);
    RenameRecord(d, Category::kOther, 0, "p", "");
    RenameRecord(d, Category::kOther, 0, "p", "");
    EXPECT_EQ(d.uvScrollings[0].name, Name("ppx"));
}

}  // namespace
}  // namespace velmoran
