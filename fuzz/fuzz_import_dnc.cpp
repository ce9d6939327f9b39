// Importing an exchange file (".dnc") from arbitrary bytes, into an empty and into a small
// document.
//
// Every input either imports, is passed over (its first u16 names no record kind), or fails
// with velmoran::Error, and:
//   - a failed or passed-over import leaves the document exactly as it was;
//   - an import appends one record to the collection its first u16 names, raises rootSize by
//     the input's length and touches nothing else;
//   - importing the same bytes from a file gives the same result as from memory;
//   - exporting the new record writes the input back: all of it for an object or definition
//     (whose tail runs to the end of the file), the chunk at its start for the other two;
//   - importing that export again gives an equal record.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/format_mutator.h"
#include "fuzz/fuzz_check.h"
#include "ops/exchange.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/records.h"
#include "tools/scenegen/scene_generator.h"

namespace {

using velmoran::Category;
using velmoran::Error;
using velmoran::SceneDocument;

const SceneDocument& SmallDocument() {
    static const SceneDocument document = [] {
        velmoran::GeneratorOptions options;
        options.seed = 5;
        options.objects = 2;
        options.definitions = 2;
        options.uvScrollings = 1;
        options.initScripts = 1;
        options.maxTail = 8;
        SceneDocument d = velmoran::GenerateScene(options);
        velmoran::FixRootSize(d);
        return d;
    }();
    return document;
}

std::optional<Category> KindOf(const std::string& bytes) {
    if (bytes.size() < 2)
        return std::nullopt;
    uint16_t tag = static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) |
                                         (static_cast<uint8_t>(bytes[1]) << 8));
    switch (tag) {
        case velmoran::kObjectTag:
            return Category::kObjects;
        case velmoran::kDefinitionTag:
            return Category::kDefinitions;
        case velmoran::kUvScrollingTag:
            return Category::kOther;
        case velmoran::kInitScriptTag:
            return Category::kInitScripts;
        default:
            return std::nullopt;
    }
}

// `after` equals `before` with `record_of_after` appended to `category` and rootSize raised.
bool IsOneAppend(const SceneDocument& before, const SceneDocument& after, Category category,
                 uint32_t root_increase) {
    SceneDocument expected = before;
    expected.sceneHeader.rootSize += root_increase;
    switch (category) {
        case Category::kObjects:
            if (after.objects.empty())
                return false;
            expected.objects.push_back(after.objects.back());
            break;
        case Category::kDefinitions:
            if (after.definitions.empty())
                return false;
            expected.definitions.push_back(after.definitions.back());
            break;
        case Category::kOther:
            if (after.uvScrollings.empty())
                return false;
            expected.uvScrollings.push_back(after.uvScrollings.back());
            expected.hadUvScrollingSection = true;  // the scene has the section now
            break;
        case Category::kInitScripts:
            if (after.initScripts.empty())
                return false;
            expected.initScripts.push_back(after.initScripts.back());
            break;
    }
    return expected == after;
}

bool SameLastRecord(const SceneDocument& a, const SceneDocument& b, Category category) {
    switch (category) {
        case Category::kObjects:
            return a.objects.back() == b.objects.back();
        case Category::kDefinitions:
            return a.definitions.back() == b.definitions.back();
        case Category::kOther:
            return a.uvScrollings.back() == b.uvScrollings.back();
        case Category::kInitScripts:
            return a.initScripts.back() == b.initScripts.back();
    }
    return false;
}

struct Outcome {
    std::optional<Category> category;
    std::optional<Error> error;
};

// A copy of `d` that keeps what is added to it in a store of its own: copies share their
// store, and the pieces of every run would pile up in the small document's.
SceneDocument CopyOf(const SceneDocument& d) {
    SceneDocument copy = d;
    copy.store = std::make_shared<velmoran::ByteStore>();
    return copy;
}

void CheckImport(const std::string& input, const SceneDocument& before) {
    SceneDocument document = CopyOf(before);
    Outcome from_bytes;
    try {
        from_bytes.category = velmoran::ImportDncBytes(input, document);
    } catch (const Error& e) {
        from_bytes.error = e;
    }

    // The same bytes through a file.
    velmoran::MemoryEnv env;
    env.Put("in.dnc", input);
    SceneDocument through_file = CopyOf(before);
    Outcome from_file;
    try {
        from_file.category = velmoran::ImportDncFile(env, "in.dnc", through_file);
    } catch (const Error& e) {
        from_file.error = e;
    }
    FUZZ_CHECK(
        from_bytes.category == from_file.category &&
            from_bytes.error.has_value() == from_file.error.has_value() &&
            (!from_bytes.error || std::string(from_bytes.error->what()) == from_file.error->what()),
        "importing from bytes and from a file differ");
    FUZZ_CHECK(through_file == document, "importing from bytes and from a file differ");

    if (from_bytes.error) {
        FUZZ_CHECK(document == before, "an import that appended nothing changed the document");
        const bool not_exchange = from_bytes.error->message() == velmoran::kNotExchangeFileText;
        FUZZ_CHECK(not_exchange == (input.size() >= 2 && !KindOf(input)),
                   "\"Not an exchange file\" is not what the first u16 says");
        return;
    }
    const Category category = *from_bytes.category;
    FUZZ_CHECK(KindOf(input) == category, "the first u16 does not decide the kind");
    FUZZ_CHECK(IsOneAppend(before, document, category, static_cast<uint32_t>(input.size())),
               "an import changed more than one appended record and rootSize");

    size_t index = velmoran::RecordCount(document, category) - 1;
    velmoran::ExportRecord(env, "out.dnc", document, category, index);
    const std::string exported = env.Get("out.dnc");
    if (category == Category::kObjects || category == Category::kDefinitions) {
        FUZZ_CHECK(exported == input, "an exported object or definition differs from its file");
    } else {
        FUZZ_CHECK(
            exported.size() <= input.size() && input.compare(0, exported.size(), exported) == 0,
            "an exported record differs from the chunk it was read from");
    }

    SceneDocument again;
    std::optional<Category> again_category;
    try {
        again_category = velmoran::ImportDncBytes(exported, again);
    } catch (const Error& e) {
        FUZZ_CHECK(false, std::string("an exported record does not import: ") + e.what());
    }
    FUZZ_CHECK(again_category == category, "an exported record imports as another kind");
    FUZZ_CHECK(SameLastRecord(again, document, category),
               "an exported record imports as another record");
}

}  // namespace

VELMORAN_FORMAT_MUTATOR(velmoran::fuzzing::FileKind::kExchange)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckImport(input, SceneDocument{});
    CheckImport(input, SmallDocument());
    return 0;
}
