// Merging three scenes: an original opened from the input (or, when those bytes do not open, a
// small generated one) and two mods of it, each made by the edits that the rest of the input
// spells; the changes of the second are merged into the first with a side for each conflict.
//
// Input: u16 n, then n bytes of scene file, then edits, each a byte whose bit 7 picks the mod
// (0: SCENE, 1: OTHER) and whose low two bits pick the kind:
//   0 remove:        category, index
//   1 change:        category, index, position, byte: one byte of the tail or data changed
//   2 add:           category, index, byte: a copy at the end, its name's first byte set
//   3 header:        which (even: the draw distance, odd: blockA[0]), four bytes
// and a byte of bit 6 set ends the edits; the bits of the bytes after it decide the conflicts
// in turn (1: OTHER's side).
//
// Checked:
//   - planning and applying either succeed or fail with velmoran::Error, and a failed apply
//     leaves the document exactly as it was;
//   - the result saves, and the saved scene opens to the same document;
//   - the merge of SCENE held as its file's bytes, with no document, writes the same bytes;
//   - undo gives back SCENE, redo the result.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/format_mutator.h"
#include "fuzz/fuzz_check.h"
#include "ops/chunk_bytes.h"
#include "ops/delete.h"
#include "ops/exchange.h"
#include "ops/merge.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/records.h"
#include "scene/scene_reader.h"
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
        options.seed = 11;
        options.objects = 4;
        options.definitions = 3;
        options.uvScrollings = 2;
        options.initScripts = 2;
        options.maxTail = 12;
        SceneDocument d = velmoran::GenerateScene(options);
        velmoran::FixRootSize(d);
        return velmoran::SceneToBytes(d);
    }();
    return bytes;
}

// A copy of `bytes` with the byte at `position` (of a non-empty view) set to `value`, kept by
// the document.
velmoran::Bytes WithByte(SceneDocument& d, velmoran::Bytes bytes, uint8_t position, uint8_t value) {
    std::string changed(bytes.view());
    if (changed.empty())
        return bytes;
    changed[position % changed.size()] = static_cast<char>(value);
    return d.Keep(changed);
}

void Edit(Input& in, uint8_t kind, SceneDocument& d) {
    switch (kind & 3) {
        case 0: {
            auto category = static_cast<Category>(in.Byte() % 4);
            uint8_t index = in.Byte();
            if (velmoran::RecordCount(d, category) != 0)
                velmoran::RemoveRecords(d, category, {index % velmoran::RecordCount(d, category)});
            return;
        }
        case 1: {
            auto category = static_cast<Category>(in.Byte() % 4);
            uint8_t index = in.Byte();
            uint8_t position = in.Byte();
            uint8_t value = in.Byte();
            if (velmoran::RecordCount(d, category) == 0)
                return;
            // Tails and data are counted by their record's size or dataLength: a byte of them
            // changes nothing else.
            velmoran::WithCollection(d, category, [&](auto& records) {
                auto& record = records[index % records.size()];
                if constexpr (requires { record.tail; })
                    record.tail = WithByte(d, record.tail, position, value);
                if constexpr (requires { record.data; })
                    record.data = WithByte(d, record.data, position, value);
            });
            return;
        }
        case 2: {
            auto category = static_cast<Category>(in.Byte() % 4);
            uint8_t index = in.Byte();
            uint8_t value = in.Byte();
            if (velmoran::RecordCount(d, category) == 0)
                return;
            const size_t at = index % velmoran::RecordCount(d, category);
            velmoran::CopyRecords(d, category, {at}, d);
            velmoran::WithCollection(d, category, [&](auto& records) {
                auto& record = records.back();
                record.name = WithByte(d, record.name, 0, value);
            });
            return;
        }
        default: {
            const uint8_t which = in.Byte();
            uint8_t bits[4] = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
            uint32_t value;
            std::memcpy(&value, bits, sizeof value);
            if (which % 2 == 0)
                d.sceneHeader.settings[velmoran::kDrawDistanceSetting].value = value;
            else
                d.sceneHeader.blockA[0] = value;
            return;
        }
    }
}

// The input's scene and the rest.
struct Parts {
    std::string scene, edits;

    static Parts Of(const uint8_t* data, size_t size) {
        Input in(data, size);
        Parts parts;
        size_t length = in.Byte() | (size_t{in.Byte()} << 8);
        parts.scene = in.Bytes(length);
        parts.edits = in.Bytes(size);
        return parts;
    }
    size_t Write(uint8_t* out, size_t max_size) {
        scene.resize(std::min<size_t>(scene.size(), 0xFFFF));
        std::string bytes;
        bytes += static_cast<char>(scene.size() & 0xFF);
        bytes += static_cast<char>(scene.size() >> 8);
        bytes += scene;
        bytes += edits;
        bytes.resize(std::min(bytes.size(), max_size));
        std::memcpy(out, bytes.data(), bytes.size());
        return bytes.size();
    }
};

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
    if (seed % 4 == 0)
        return LLVMFuzzerMutate(data, size, max_size);
    Parts parts = Parts::Of(data, size);
    if (seed % 4 == 1) {
        std::string& e = parts.edits;
        const size_t length = e.size();
        e.resize(std::max<size_t>(length + 64, 1));
        e.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(e.data()), length, e.size()));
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
        a.edits = a.edits.substr(0, seed / 2 % (a.edits.size() + 1)) +
                  b.edits.substr(seed / 7 % (b.edits.size() + 1));
    return a.Write(out, max_out_size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    size_t scene_length = in.Byte() | (size_t{in.Byte()} << 8);
    std::string base_bytes = in.Bytes(scene_length);
    SceneDocument base;
    try {
        base = velmoran::ReadSceneFromBytes(base_bytes);
    } catch (const Error&) {
        base_bytes = SmallSceneBytes();
        base = velmoran::ReadSceneFromBytes(base_bytes);
    }
    // The mods, each a copy of the original with its edits.
    SceneDocument mods[2] = {base, base};
    while (!in.empty()) {
        const uint8_t kind = in.Byte();
        if ((kind & 0x40) != 0)
            break;
        try {
            Edit(in, kind, mods[kind >> 7]);
        } catch (const Error&) {
        }
    }
    std::string mine_bytes, other_bytes;
    try {
        mine_bytes = velmoran::SceneToBytes(mods[0]);
        other_bytes = velmoran::SceneToBytes(mods[1]);
    } catch (const Error&) {
        return 0;
    }
    SceneDocument scene;
    try {
        scene = velmoran::ReadSceneFromBytes(mine_bytes);
    } catch (const Error&) {
        return 0;  // an edit that a scene cannot hold
    }
    const SceneDocument before = scene;

    velmoran::MemoryFile base_file{std::string(base_bytes)};
    velmoran::MemoryFile other_file{std::string(other_bytes)};
    velmoran::MergePlan plan;
    try {
        velmoran::SceneKeys base_keys(base_file);
        velmoran::SceneKeys other_keys(other_file, base_file, base_keys);
        plan = velmoran::PlanMerge(scene, base_file, base_keys, other_file, other_keys);
    } catch (const Error&) {
        return 0;  // OTHER does not open
    }
    FUZZ_CHECK(scene == before, "planning changed the scene");
    std::vector<velmoran::MergeSide> sides;
    uint8_t bits = 0;
    for (size_t n = 0; n < plan.conflicts.size(); ++n) {
        if (n % 8 == 0)
            bits = in.Byte();
        sides.push_back((bits >> (n % 8)) & 1 ? velmoran::MergeSide::kOthers
                                              : velmoran::MergeSide::kMine);
    }
    velmoran::AppliedMerge merge;
    try {
        merge = velmoran::ApplyMerge(scene, plan, other_file, sides);
    } catch (const Error&) {
        FUZZ_CHECK(scene == before, "a failed merge changed the scene");
        return 0;
    }
    const SceneDocument result = scene;
    const std::string saved = velmoran::SceneToBytes(result);
    FUZZ_CHECK(velmoran::ReadSceneFromBytes(saved) == result,
               "the merged scene opens to another document");
    // The tool's merge, SCENE held as its file's bytes and no document built, writes the same.
    {
        velmoran::MemoryFile scene_file{std::string(mine_bytes)};
        velmoran::HeldScene held(scene_file);
        velmoran::SceneKeys base_keys(base_file);
        velmoran::SceneKeys other_keys(other_file, base_file, base_keys);
        const velmoran::MergePlan held_plan =
            velmoran::PlanMerge(held, base_file, base_keys, other_file, other_keys);
        FUZZ_CHECK(held_plan.conflicts.size() == plan.conflicts.size(),
                   "the held scene's merge has other conflicts");
        const velmoran::SceneContent content =
            velmoran::MergedContent(held, held_plan, other_file, sides);
        std::string written;
        velmoran::StringSink sink(written);
        velmoran::FileWriter out(sink);
        content.write(out);
        out.Flush();
        FUZZ_CHECK(written.size() == content.length && written == saved,
                   "the merge without a document wrote other bytes");
    }
    velmoran::UndoMerge(scene, merge);
    FUZZ_CHECK(scene == before, "undo did not give back the scene");
    velmoran::RedoMerge(scene, merge);
    FUZZ_CHECK(scene == result, "redo did not give back the merge");
    return 0;
}
