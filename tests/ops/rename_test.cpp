// Renaming: names, counts and sizes after a rename, and the renames that are refused.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#ifndef _WIN32
#include <sys/mman.h>
#endif

#include "ops/exchange.h"
#include "ops/rename.h"
#include "scene/chunks.h"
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
    // Set after the four imports, so the header starts from exactly the caller's number whatever
    // the imports left in it.
    d.sceneHeader.rootSize = root_size;
    return d;
}

// The generic lambda lets one body read whichever record type the category selects. It looks at
// records[0], so the collection must hold a record, as it does after OneOfEach. For objects and
// definitions the count includes 6 more than the name's own bytes.
int32_t LengthField(SceneDocument& d, Category c) {
    return WithCollection(d, c, [](auto& records) { return records[0].nameCount(); });
}

uint32_t SizeField(const SceneDocument& d, Category c) {
    return WithCollection(d, c, [](const auto& records) { return records[0].size; });
}

// A rename drops the stored name's last byte, puts the prefix and postfix around the rest and ends
// it with one NUL. With "p_" and "_sf", the 5 bytes of "abcd" and its NUL become 2 + 4 + 3 + 1 =
// 10, so the record's size and the header's rootSize must both grow by 5. An empty name has no
// byte to drop, so even with empty texts it grows by the NUL, from 0 to 1.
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
            // In objects and definitions nameSize also counts the 2-byte nameTag and its own 4
            // bytes: a 5-byte name is stored as 11. The other two kinds count the name alone.
            int32_t bias =
                category == Category::kObjects || category == Category::kDefinitions ? 6 : 0;
            ASSERT_EQ(LengthField(d, category), c.old_field_bias_free + bias);
            // Read before the rename, which changes the record in place.
            uint32_t old_size = SizeField(d, category);
            RenameRecord(d, category, 0, c.prefix, c.postfix);
            EXPECT_EQ(RecordName(d, category, 0), c.new_name);
            EXPECT_EQ(LengthField(d, category), c.new_field_bias_free + bias);
            int32_t delta = c.new_field_bias_free - c.old_field_bias_free;
            // The cast makes this addition modulo 2^32, so a negative delta would come out as a
            // subtraction as well.
            EXPECT_EQ(SizeField(d, category), old_size + static_cast<uint32_t>(delta));
            EXPECT_EQ(d.sceneHeader.rootSize, 5000u + static_cast<uint32_t>(delta));
        }
    }
}

TEST(Rename, RecordThatWouldNotReadBackIsRefusedAndLeftAsItWas) {
    // An object or definition whose nameSize is below 6 was read with an empty name; its size
    // would move by more than its chunk. A size or a count that would pass its width wraps.
    auto object = [](int32_t name_size, uint32_t size) {
        // Fields are filled in directly, so size and nameSize can hold values that contradict the
        // name. The object and the definition get the same numbers, which lets each case run on
        // both kinds.
        SceneDocument d;
        standobj o;
        o.tag = kObjectTag;
        o.size = size;
        o.nameTag = 0x10;
        o.nameSize = name_size;
        // A nameSize of 7 is a lone NUL and 8 is "n" with its NUL. At 6 or less the name stays
        // empty; without this test, name_size - 7 would be negative and turn into a huge length in
        // the cast.
        if (name_size > 6)
            o.name = d.Keep(Name(std::string(static_cast<size_t>(name_size - 7), 'n')));
        d.objects.push_back(o);
        definition def;
        def.tag = kDefinitionTag;
        def.size = size;
        def.nameTag = 0x10;
        def.nameSize = name_size;
        def.name = o.name;
        d.definitions.push_back(def);
        d.sceneHeader.rootSize = 1000;
        return d;
    };
    // In the last case the 16-character prefix adds 16 to 4294967280, giving 4294967296, one more
    // than 32 bits hold. The nameSize 6 case is the lowest accepted value: an empty name.
    const struct {
        const char* what;
        SceneDocument document;
        const char* prefix;
        std::string error;  // empty: renamed
    } cases[] = {
        {"nameSize most negative", object(INT32_MIN, 12), "",
         "the record's nameSize is -2147483648, less than 6"},
        {"nameSize 0", object(0, 12), "p", "the record's nameSize is 0, less than 6"},
        {"nameSize 5", object(5, 12), "p", "the record's nameSize is 5, less than 6"},
        {"nameSize 6", object(6, 12), "p", ""},
        {"size near its limit", object(8, 0xFFFFFFF0u), "0123456789abcdef",
         "the record's size would pass 4294967295"},
    };
    for (const auto& c : cases) {
        for (Category category : {Category::kObjects, Category::kDefinitions}) {
            SCOPED_TRACE(std::string(c.what) +
                         (category == Category::kObjects ? ", object" : ", definition"));
            // Each category works on its own copy, so c.document stays unchanged as the reference
            // for the comparison after a refusal.
            SceneDocument d = c.document;
            std::string error =
                testing::ErrorText([&] { RenameRecord(d, category, 0, c.prefix, ""); });
            if (c.error.empty()) {
                EXPECT_EQ(error, "(no error)");
                // The old name was empty, so the new count is 6, the prefix and a NUL: 8 for "p".
                EXPECT_EQ(category == Category::kObjects ? d.objects[0].nameSize
                                                         : d.definitions[0].nameSize,
                          static_cast<int32_t>(std::strlen(c.prefix)) + 7);
            } else {
                EXPECT_EQ(error, "Cannot rename: " + c.error + "; the scene would not open again");
                EXPECT_EQ(d, c.document);
            }
        }
    }
    // UV-scrolling and init-script records carry a size that no reader uses: a negative
    // nameLength (an empty name) is renamed as any other.
    SceneDocument d = OneOfEach(Name("x"), 0);
    // The new count comes from the new name's length, 2 for "p" and its NUL. Adding the growth to
    // the old count would give -1 instead.
    d.uvScrollings[0].nameLength = -3;
    d.uvScrollings[0].name = Bytes{};
    RenameRecord(d, Category::kOther, 0, "p", "");
    EXPECT_EQ(d.uvScrollings[0].name, Name("p"));
    EXPECT_EQ(d.uvScrollings[0].nameLength, 2);
}

#ifndef _WIN32
// The prefix alone has 2147483647 bytes, the most an int32_t count can hold; the letter and the
// NUL take the name two past it.
TEST(Rename, NameTooLongForItsCountIsRefused) {
    // A prefix of 2 GB: address space only, never touched, since the check comes first.
    const size_t length = 0x7FFFFFFF;
    void* memory =
        ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    std::string_view prefix(static_cast<const char*>(memory), length);
    SceneDocument d = OneOfEach(Name("x"), 0);
    const SceneDocument before = d;
    for (Category category :
         {Category::kObjects, Category::kDefinitions, Category::kInitScripts, Category::kOther}) {
        SCOPED_TRACE(static_cast<int>(category));
        // The new name: the prefix, one letter and a NUL.
        EXPECT_EQ(testing::ErrorText([&] { RenameRecord(d, category, 0, prefix, ""); }),
                  "Cannot rename: the new name is 2147483649 bytes long, too long for its "
                  "count; the scene would not open again");
    }
    // Compared once after the loop, so none of the four refusals may have left a change behind.
    EXPECT_EQ(d, before);
    ::munmap(memory, length);
}
#endif

// The prefix is added without looking for an earlier one. The old NUL is dropped each time, so the
// name still ends in a single NUL after the second rename.
TEST(Rename, RenamingTwicePutsThePrefixInFrontTwice) {
    SceneDocument d = OneOfEach(Name("x"), 0);
    RenameRecord(d, Category::kOther, 0, "p", "");
    RenameRecord(d, Category::kOther, 0, "p", "");
    EXPECT_EQ(d.uvScrollings[0].name, Name("ppx"));
}

}  // namespace
}  // namespace velmoran
