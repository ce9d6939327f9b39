// Opening a scene from arbitrary bytes.
//
// Every input either opens or fails with velmoran::Error (any other exception or a sanitizer
// report is a crash). Beyond that, for each input:
//   - the real reader and the byte-wise model (tests/support/model_reader.h) agree: the same
//     document, or the same error text and code; so does the walk of the reading commands
//     through a small buffer, which hands over exactly the file's bytes;
//   - check says a save would change the file exactly when it would;
//   - a document that opens is written back with every byte it was read from in its place;
//     only the framings that reading steps over without looking are written afresh, and a
//     file that ended inside the init-scripts framing gets the rest of it;
//   - the written bytes open again to an equal document, and the atomic save through an
//     in-memory file system leaves exactly those bytes in the scene file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/format_mutator.h"
#include "fuzz/fuzz_check.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/chunks.h"
#include "scene/file_io.h"
#include "scene/scene.h"
#include "scene/scene_check.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "tests/support/model_reader.h"
#include "tests/support/walk_collector.h"

namespace {

using velmoran::Error;
using velmoran::SceneDocument;

// True when byte `k` of the saved scene lies in a section framing that reading passes over
// without comparing it to anything (objects, definitions, the UV-scrolling size, init scripts).
struct SkippedFramings {
    explicit SkippedFramings(const SceneDocument& d) {
        uint64_t at = velmoran::HeaderLength(d.sceneHeader);
        objects = at;
        at += velmoran::SectionLength(d.objects);
        definitions = at;
        at += velmoran::SectionLength(d.definitions);
        uv = at;
        hasUv = velmoran::WritesUvScrollingSection(d);
        if (hasUv)
            at += velmoran::SectionLength(d.uvScrollings);
        initScripts = at;
    }
    bool Contains(uint64_t k) const {
        auto in = [k](uint64_t start) { return k >= start && k < start + 6; };
        return in(objects) || in(definitions) || (hasUv && k >= uv + 2 && k < uv + 6) ||
               in(initScripts);
    }
    uint64_t objects, definitions, uv, initScripts;
    bool hasUv;
};

void CheckWrittenBack(const std::string& input, const SceneDocument& document) {
    const std::string saved = velmoran::SceneToBytes(document);

    // check compares what a save would write with the file as it walks it.
    {
        velmoran::MemoryFile file(input);
        const auto problems = velmoran::CheckSceneFile(file);
        const bool differs =
            !problems.empty() && problems.back().rfind("a save would not give back", 0) == 0;
        FUZZ_CHECK(differs == (saved != input), "check and a save disagree");
    }
    FUZZ_CHECK(saved.size() == velmoran::SceneByteLength(document), "length of the saved scene");

    SkippedFramings skipped(document);
    FUZZ_CHECK(input.size() <= saved.size(), "bytes of the input were dropped on saving");
    if (input.size() < saved.size()) {
        // Only a file ending inside the init-scripts framing is completed by the save.
        FUZZ_CHECK(input.size() >= skipped.initScripts && document.initScripts.empty(),
                   "saved scene is longer than the input");
    }
    for (size_t k = 0; k < input.size(); ++k) {
        if (skipped.Contains(k))
            continue;
        FUZZ_CHECK(input[k] == saved[k], "byte " + std::to_string(k) + " changed on saving");
    }

    SceneDocument again;
    try {
        again = velmoran::ReadSceneFromBytes(saved);
    } catch (const Error& e) {
        FUZZ_CHECK(false, std::string("a saved scene does not open: ") + e.what());
    }
    FUZZ_CHECK(again == document, "a saved scene opens to another document");

    // The editor's own open and save: temporary file, then replace.
    velmoran::MemoryEnv env;
    env.Put("scene2.bin", input);
    velmoran::Scene scene(&env);
    scene.Open("scene2.bin");
    FUZZ_CHECK(scene.document() == document, "Scene::Open differs from ReadSceneFromBytes");
    scene.Save();
    FUZZ_CHECK(env.Get("scene2.bin") == saved, "Scene::Save wrote other bytes");
    FUZZ_CHECK(env.FileCount() == 1, "a temporary file was left behind");
}

}  // namespace

VELMORAN_FORMAT_MUTATOR(velmoran::fuzzing::FileKind::kScene)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::optional<SceneDocument> document;
    std::optional<Error> error;
    try {
        document = velmoran::ReadSceneFromBytes(input);
    } catch (const Error& e) {
        error = e;
    }

    std::optional<SceneDocument> model;
    std::optional<Error> model_error;
    try {
        model = velmoran::reference::ReadSceneModel(input);
    } catch (const Error& e) {
        model_error = e;
    }

    // The walk of the reading commands, through a buffer smaller than most chunks.
    {
        velmoran::MemoryFile file(input);
        velmoran::testing::WalkCollector walked(input);
        std::optional<Error> walk_error;
        try {
            velmoran::ByteWindow window(file, 16);
            velmoran::WalkScene(window, walked);
        } catch (const Error& e) {
            walk_error = e;
        }
        FUZZ_CHECK(walk_error.has_value() == error.has_value(), "the walk and the open disagree");
        FUZZ_CHECK(!walk_error || std::string(walk_error->what()) == error->what(),
                   "the walk fails with another error");
        FUZZ_CHECK(error || walked.document == *document, "the walk found other records");
        FUZZ_CHECK(walked.sameBytes, "the walk handed over bytes that are not the file's");
    }

    if (error) {
        FUZZ_CHECK(model_error.has_value(),
                   std::string("the reader fails where the model opens: ") + error->what());
        FUZZ_CHECK(std::string(error->what()) == model_error->what() &&
                       error->code() == model_error->code(),
                   std::string("reader: ") + error->what() + "; model: " + model_error->what());
        return 0;
    }
    FUZZ_CHECK(!model_error.has_value(),
               std::string("the reader opens where the model fails: ") + model_error->what());
    FUZZ_CHECK(*document == *model, "the reader and the model read different documents");

    CheckWrittenBack(input, *document);
    return 0;
}
