// Editing a scene: opens a scene from the input (or, when those bytes do not open, a small
// generated one), applies the sequence of renames, imports and draw-distance changes that the
// rest of the input spells, saves into memory and opens the result again.
//
// Input: u16 n, then n bytes of scene file, then commands, each a byte whose low two bits
// pick the kind:
//   0 rename:        category, index, prefix length (0..15) and bytes, postfix likewise
//   1 import:        length (0..255) and that many bytes, taken as an exchange file
//   2 re-import:     category, index, position, byte: a record's exported chunk with one
//                    byte changed (a real chunk, so the import mostly gets far)
//   3 draw distance: four bytes, the new value's bits
//
// Checked:
//   - a command either succeeds or fails with velmoran::Error, and a failed one leaves the
//     document exactly as it was;
//   - a renamed record's name is the prefix, its old name without the final byte, the postfix
//     and a NUL;
//   - the document left by the commands saves, and the saved scene opens to that document.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/format_mutator.h"
#include "fuzz/fuzz_check.h"
#include "ops/exchange.h"
#include "ops/rename.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/records.h"
#include "scene/scene.h"
#include "scene/scene_writer.h"
#include "tools/scenegen/scene_generator.h"

namespace {

using velmoran::Category;
using velmoran::Error;
using velmoran::SceneDocument;

// Reads the input front to back; past its end every byte is zero.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Bytes(size_t n) {
        n = std::min(n, size_ - std::min(at_, size_));
        std::string bytes(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return bytes;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

const std::string& SmallSceneBytes() {
    static const std::string bytes = [] {
        velmoran::GeneratorOptions options;
        options.seed = 9;
        options.objects = 3;
        options.definitions = 2;
        options.uvScrollings = 2;
        options.initScripts = 2;
        options.maxTail = 12;
        SceneDocument d = velmoran::GenerateScene(options);
        velmoran::FixRootSize(d);
        return velmoran::SceneToBytes(d);
    }();
    return bytes;
}

// Runs one command from the input on `d`.
void Command(Input& in, SceneDocument& d, velmoran::MemoryEnv& env) {
    uint8_t kind = in.Byte();
    switch (kind & 3) {
        case 0: {
            auto category = static_cast<Category>(in.Byte() % 4);
            uint8_t index = in.Byte();
            std::string prefix = in.Bytes(in.Byte() % 16);
            std::string postfix = in.Bytes(in.Byte() % 16);
            if (velmoran::RecordCount(d, category) == 0)
                return;
            const size_t at = index % velmoran::RecordCount(d, category);
            std::string stem(velmoran::RecordName(d, category, at));
            if (!stem.empty())
                stem.pop_back();  // the final byte gives way to the postfix
            RenameRecord(d, category, at, prefix, postfix);
            FUZZ_CHECK(velmoran::RecordName(d, category, at) == prefix + stem + postfix + '\0',
                       "a renamed record has another name");
            return;
        }
        case 1:
            velmoran::ImportDncBytes(in.Bytes(in.Byte()), d);
            return;
        case 2: {
            auto category = static_cast<Category>(in.Byte() % 4);
            uint8_t index = in.Byte();
            uint8_t position = in.Byte();
            uint8_t value = in.Byte();
            if (velmoran::RecordCount(d, category) == 0)
                return;
            velmoran::ExportRecord(env, "/x.dnc", d, category,
                                   index % velmoran::RecordCount(d, category));
            std::string chunk = env.Get("/x.dnc");
            if (!chunk.empty() && (kind & 4) != 0)
                chunk[position % chunk.size()] = static_cast<char>(value);
            velmoran::ImportDncBytes(chunk, d);
            return;
        }
        default: {
            uint8_t bits[4] = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
            float value;
            std::memcpy(&value, bits, sizeof value);
            velmoran::SetDrawDistance(d.sceneHeader, value);
            return;
        }
    }
}

// The input's scene and its commands.
struct Parts {
    std::string scene, commands;

    static Parts Of(const uint8_t* data, size_t size) {
        Input in(data, size);
        Parts parts;
        size_t length = in.Byte() | (size_t{in.Byte()} << 8);
        parts.scene = in.Bytes(length);
        parts.commands = in.Bytes(size);
        return parts;
    }
    // Writes the input back into `out`; returns its length, at most `max_size`.
    size_t Write(uint8_t* out, size_t max_size) {
        scene.resize(std::min<size_t>(scene.size(), 0xFFFF));
        std::string bytes;
        bytes += static_cast<char>(scene.size() & 0xFF);
        bytes += static_cast<char>(scene.size() >> 8);
        bytes += scene;
        bytes += commands;
        bytes.resize(std::min(bytes.size(), max_size));
        std::memcpy(out, bytes.data(), bytes.size());
        return bytes.size();
    }
};

}  // namespace

// The scene changes as a scene file does (see format_mutator.h); the commands, or the whole
// input, get libFuzzer's byte mutation.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
    if (seed % 4 == 0)
        return LLVMFuzzerMutate(data, size, max_size);
    Parts parts = Parts::Of(data, size);
    if (seed % 4 == 1) {
        std::string& c = parts.commands;
        const size_t length = c.size();
        c.resize(std::max<size_t>(length + 64, 1));
        c.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(c.data()), length, c.size()));
    } else {
        parts.scene = velmoran::fuzzing::Mutate(parts.scene, velmoran::fuzzing::FileKind::kScene,
                                                max_size, seed / 4);
    }
    return parts.Write(data, max_size);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1,
                                            const uint8_t* data2, size_t size2, uint8_t* out,
                                            size_t max_out_size, unsigned int seed) {
    Parts a = Parts::Of(data1, size1);
    Parts b = Parts::Of(data2, size2);
    if (seed % 2 == 0)
        a.scene = velmoran::fuzzing::CrossOver(
            a.scene, b.scene, velmoran::fuzzing::FileKind::kScene, max_out_size, seed / 2);
    else
        a.commands = a.commands.substr(0, seed / 2 % (a.commands.size() + 1)) +
                     b.commands.substr(seed / 7 % (b.commands.size() + 1));
    return a.Write(out, max_out_size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    size_t scene_length = in.Byte() | (size_t{in.Byte()} << 8);
    std::string scene_bytes = in.Bytes(scene_length);

    velmoran::MemoryEnv env;
    velmoran::Scene scene(&env);
    env.Put("/scene2.bin", scene_bytes);
    try {
        scene.Open("/scene2.bin");
    } catch (const Error&) {
        env.Put("/scene2.bin", SmallSceneBytes());
        scene.Open("/scene2.bin");
    }

    for (int commands = 0; !in.empty() && commands < 64; ++commands) {
        const SceneDocument before = scene.document();
        try {
            Command(in, scene.document(), env);
        } catch (const Error& e) {
            FUZZ_CHECK(scene.document() == before,
                       "a failed command changed the document: " + e.message());
        }
    }

    try {
        scene.Save();
    } catch (const Error& e) {
        FUZZ_CHECK(false, "the save failed: " + e.message());
    }
    velmoran::Scene reopened(&env);
    try {
        reopened.Open("/scene2.bin");
    } catch (const Error& e) {
        FUZZ_CHECK(false, "the saved scene does not open: " + e.message());
    }
    FUZZ_CHECK(reopened.document() == scene.document(),
               "the saved scene opens to another document");
    return 0;
}
