// Comparing scenes by their records' chunks: hashes and offsets while walking, then each
// category matched through its hashes and checked byte for byte.

#include "ops/scene_diff.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "ops/chunk_bytes.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "scene/chunks.h"
#include "scene/file_io.h"
#include "scene/scene_reader.h"

namespace velmoran {
namespace {

// A record while scenes are compared: a hash of its chunk (later of its name) and where the
// chunk starts. Its index is its place in its category's list.
struct ChunkKey {
    uint64_t hash;
    uint64_t offset;  // with kSameAsA when the chunk is known to equal A's at its index
};
// Set in a record of B whose chunk was found, as B was walked, to equal the chunk of the record
// of A at the same index: the common case of scenes that mostly agree costs no second read.
constexpr uint64_t kSameAsA = uint64_t{1} << 63;

uint64_t OffsetOf(const ChunkKey& key) {
    return key.offset & ~kSameAsA;
}
static_assert(sizeof(ChunkKey) == 16);
using Keys = std::array<std::vector<ChunkKey>, 4>;

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// Chunks read again one at a time, by offset: a small buffer, since they may be asked for in
// any order.
constexpr size_t kRereadBuffer = 16 * 1024;
constexpr std::array<Category, 4> kCategoryOrder = {Category::kObjects, Category::kDefinitions,
                                                    Category::kInitScripts, Category::kOther};

uint64_t Hash(std::string_view bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

size_t Slot(Category category) {
    return static_cast<size_t>(category);
}

}  // namespace

// The header and each record's key, by category.
class SceneKeyCollector : public ChunkVisitor {
  public:
    void OnHeader(const scene2params& header, std::string_view) override {
        header_ = header;
        title_.assign(header.title);
        header_.title = {};
    }
    // Collects only the records of `category`.
    void OnlyCategory(Category category) { only_ = category; }
    // Compares each chunk with the one at the same index of `a`, whose scene is in `a_file`.
    void Against(const SceneKeyCollector& a, File& a_file) {
        a_ = &a;
        // Read in step with B's walk, so as one stream.
        a_bytes_ = std::make_unique<ByteWindow>(a_file);
    }

    Keys keys;
    const scene2params& header() const { return header_; }
    const std::string& title() const { return title_; }

  private:
    // A chunk that a scene's walk hands over is what a save writes for its record.
    void OnChunk(Category category, uint64_t offset, std::string_view chunk) override {
        if (only_ && *only_ != category)
            return;
        auto& mine = keys[Slot(category)];
        if (a_ != nullptr && mine.size() + 1 < a_->keys[Slot(category)].size()) {
            // A's chunk at this index, whose length the next one's offset tells: when it holds
            // the same bytes, it has the same hash, and nothing needs hashing.
            const ChunkKey& theirs = a_->keys[Slot(category)][mine.size()];
            const uint64_t next = a_->keys[Slot(category)][mine.size() + 1].offset;
            a_bytes_->KeepFrom(theirs.offset);  // nothing before it is asked for again
            if (next - theirs.offset == chunk.size() &&
                std::memcmp(a_bytes_->At(theirs.offset, chunk.size()), chunk.data(),
                            chunk.size()) == 0) {
                mine.push_back({theirs.hash, offset | kSameAsA});
                return;
            }
        }
        const uint64_t hash = Hash(chunk);
        if (a_ != nullptr && mine.size() < a_->keys[Slot(category)].size()) {
            const ChunkKey& theirs = a_->keys[Slot(category)][mine.size()];
            a_bytes_->KeepFrom(theirs.offset);
            if (theirs.hash == hash && a_bytes_->Has(theirs.offset, chunk.size()) &&
                std::memcmp(a_bytes_->At(theirs.offset, chunk.size()), chunk.data(),
                            chunk.size()) == 0) {
                offset |= kSameAsA;
            }
        }
        mine.push_back({hash, offset});
    }

    scene2params header_;
    std::string title_;
    std::optional<Category> only_;
    const SceneKeyCollector* a_ = nullptr;
    std::unique_ptr<ByteWindow> a_bytes_;
};

namespace {

// A chunk read again by its offset, with its name; valid until the window's next use.
struct HeldChunk {
    std::string_view bytes;
    std::string_view name;
};

template <typename Record>
HeldChunk Held(ByteWindow& in, uint64_t offset, uint64_t end, const Record& record) {
    return {std::string_view(in.At(offset, end - offset), static_cast<size_t>(end - offset)),
            record.name.view()};
}

HeldChunk ChunkAt(ByteWindow& in, Category category, uint64_t offset) {
    in.KeepFrom(offset);
    switch (category) {
        case Category::kObjects: {
            standobj r;
            uint64_t end = ReadChunk(in, offset, r, TailEnd::kAtBoundaryTag);
            return Held(in, offset, end, r);
        }
        case Category::kDefinitions: {
            definition r;
            uint64_t end = ReadChunk(in, offset, r, TailEnd::kAtBoundaryTag);
            return Held(in, offset, end, r);
        }
        case Category::kInitScripts: {
            initscript r;
            uint64_t end = ReadChunk(in, offset, r);
            return Held(in, offset, end, r);
        }
        case Category::kOther:
            break;
    }
    UVScrolling r;
    uint64_t end = ReadChunk(in, offset, r);
    return Held(in, offset, end, r);
}

// For each entry of `a` without a partner, in order: the first entry of `b`, in order, not
// taken, with the same hash and for which `same` holds; it is then taken. Costs 20 bytes and a
// bit per entry of `b` while it runs.
//
// `same_at_index(i)`, when given, says without reading anything whether entry i of `a` is the
// same as entry i of `b`. While that holds from the first entry on, each entry of `a` takes
// the one of `b` at its index with no lookup: every entry of `b` before it is taken.
void Match(const std::vector<ChunkKey>& a, const std::vector<ChunkKey>& b,
           std::vector<uint32_t>& partner, std::vector<bool>& taken,
           const std::function<bool(size_t, size_t)>& same,
           const std::function<bool(size_t)>& same_at_index = {}) {
    if (same_at_index) {
        for (size_t i = 0;
             i < a.size() && i < b.size() && partner[i] == kNone && !taken[i] && same_at_index(i);
             ++i) {
            partner[i] = static_cast<uint32_t>(i);
            taken[i] = true;
        }
    }
    // B's entries not taken, by hash and then index.
    std::vector<std::pair<uint64_t, uint32_t>> order;
    for (size_t j = 0; j < b.size(); ++j) {
        if (!taken[j])
            order.emplace_back(b[j].hash, static_cast<uint32_t>(j));
    }
    std::sort(order.begin(), order.end());
    // next[p]: the first place from p on in `order` whose entry is not taken (found with the
    // path halved as it is followed), so that many equal chunks cost one step each.
    std::vector<uint32_t> next(order.size() + 1);
    for (size_t p = 0; p < next.size(); ++p)
        next[p] = static_cast<uint32_t>(p);
    auto find = [&](uint32_t p) {
        while (next[p] != p) {
            next[p] = next[next[p]];
            p = next[p];
        }
        return p;
    };
    // first[j]: no entry of `b` not taken before j has its hash. Scenes that share most
    // records hold them in much the same order, so the entry after the one taken last is tried
    // first: when it is the first of its hash and not taken, no lookup is needed (a lookup
    // costs a few misses of the cache for every record).
    std::vector<bool> first(b.size());
    for (size_t p = 0; p < order.size(); ++p)
        first[order[p].second] = p == 0 || order[p - 1].first != order[p].first;
    size_t expected = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (partner[i] != kNone)
            continue;
        const uint64_t hash = a[i].hash;
        if (expected < b.size() && first[expected] && !taken[expected] &&
            b[expected].hash == hash && same(i, expected)) {
            partner[i] = static_cast<uint32_t>(expected);
            taken[expected] = true;  // the lookup below passes over it
            ++expected;
            continue;
        }
        auto from = std::lower_bound(order.begin(), order.end(), std::make_pair(hash, uint32_t{0}));
        const auto start = static_cast<uint32_t>(from - order.begin());
        for (uint32_t p = find(start); p < order.size() && order[p].first == hash;
             p = find(p + 1)) {
            const uint32_t j = order[p].second;
            if (taken[j]) {
                next[p] = p + 1;
                continue;
            }
            if (same(i, j)) {
                partner[i] = j;
                taken[j] = true;
                next[p] = p + 1;
                expected = j + 1;
                break;
            }
        }
    }
}

class Differ {
  public:
    Differ(File& a, File& b, SceneDiffVisitor& visitor)
        : a_(a, kRereadBuffer), b_(b, kRereadBuffer), visitor_(visitor) {}

    void Run(SceneKeyCollector& a, SceneKeyCollector& b) {
        CompareHeaders(a, b);
        for (Category category : kCategoryOrder) {
            CompareCategory(category, a.keys[Slot(category)], b.keys[Slot(category)]);
            // What is done with is given back at once.
            std::vector<ChunkKey>().swap(a.keys[Slot(category)]);
            std::vector<ChunkKey>().swap(b.keys[Slot(category)]);
        }
    }

  private:
    void CompareHeaders(const SceneKeyCollector& a, const SceneKeyCollector& b) {
        scene2params ha = a.header();
        scene2params hb = b.header();
        const uint32_t da = ha.settings[kDrawDistanceSetting].value;
        const uint32_t db = hb.settings[kDrawDistanceSetting].value;
        ha.rootSize = hb.rootSize = 0;
        ha.settings[kDrawDistanceSetting].value = hb.settings[kDrawDistanceSetting].value = 0;
        if (!(ha == hb) || a.title() != b.title())
            visitor_.OnHeaderDiffers();
        if (da != db)
            visitor_.OnDrawDistanceDiffers(DrawDistance(a.header()), DrawDistance(b.header()));
    }

    void CompareCategory(Category category, std::vector<ChunkKey>& a, std::vector<ChunkKey>& b) {
        std::vector<uint32_t> partner(a.size(), kNone);
        std::vector<bool> taken(b.size());
        auto same_at_index = [&](size_t i) { return (b[i].offset & kSameAsA) != 0; };
        Match(
            a, b, partner, taken,
            [&](size_t i, size_t j) {
                if (i == j && same_at_index(i))
                    return true;
                return ChunkAt(a_, category, a[i].offset).bytes ==
                       ChunkAt(b_, category, OffsetOf(b[j])).bytes;
            },
            same_at_index);
        // Matched by their bytes; the rest are paired by name.
        std::vector<bool> same_bytes(a.size());
        bool reordered = false;
        uint32_t last = 0;
        bool any = false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (partner[i] == kNone) {
                a[i].hash = Hash(NameText(ChunkAt(a_, category, a[i].offset).name));
                continue;
            }
            same_bytes[i] = true;
            reordered = reordered || (any && partner[i] <= last);
            last = partner[i];
            any = true;
        }
        for (size_t j = 0; j < b.size(); ++j) {
            if (!taken[j])
                b[j].hash = Hash(NameText(ChunkAt(b_, category, OffsetOf(b[j])).name));
        }
        Match(a, b, partner, taken, [&](size_t i, size_t j) {
            return NameText(ChunkAt(a_, category, a[i].offset).name) ==
                   NameText(ChunkAt(b_, category, OffsetOf(b[j])).name);
        });
        for (size_t i = 0; i < a.size(); ++i) {
            if (same_bytes[i])
                continue;
            // Held as a copy: reading B's chunk may move A's window on.
            const std::string name(ChunkAt(a_, category, a[i].offset).name);
            if (partner[i] == kNone) {
                visitor_.OnRemoved(category, i, name);
            } else {
                visitor_.OnChanged(category, i, partner[i], name);
            }
        }
        for (size_t j = 0; j < b.size(); ++j) {
            if (!taken[j])
                visitor_.OnAdded(category, j, ChunkAt(b_, category, OffsetOf(b[j])).name);
        }
        if (reordered)
            visitor_.OnReordered(category);
    }

    ByteWindow a_;
    ByteWindow b_;
    SceneDiffVisitor& visitor_;
};

}  // namespace

SceneKeys::SceneKeys(File& file) : keys_(std::make_unique<SceneKeyCollector>()) {
    WalkSceneFile(file, *keys_);
}

SceneKeys::SceneKeys(File& file, File& a_file, const SceneKeys& a)
    : keys_(std::make_unique<SceneKeyCollector>()) {
    keys_->Against(*a.keys_, a_file);
    WalkSceneFile(file, *keys_);
}

SceneKeys::~SceneKeys() = default;

void DiffScenes(File& a, SceneKeys& a_keys, File& b, SceneKeys& b_keys, SceneDiffVisitor& visitor) {
    Differ(a, b, visitor).Run(*a_keys.keys_, *b_keys.keys_);
}

std::vector<size_t> RecordsNotIn(const SceneDocument& document, Category category, File& other) {
    // The other scene is read into memory whole, as an open reads a scene, so that its chunks
    // are compared where they lie instead of being read again one by one.
    const uint64_t size = other.Size();
    if (size > SIZE_MAX)
        throw Error(kOutOfMemory);
    std::string held(static_cast<size_t>(size), '\0');
    SceneKeyCollector collector;
    collector.OnlyCategory(category);
    {
        ByteWindow in(other, held.data());
        WalkScene(in, collector);
    }
    const std::vector<ChunkKey>& b = collector.keys[Slot(category)];
    ByteWindow b_bytes(held);
    ChunkBytes chunk;
    return WithCollection(document, category, [&](const auto& records) {
        std::vector<ChunkKey> a(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            a[i] = {Hash(chunk.Of(records[i])), i};
        std::vector<uint32_t> partner(a.size(), kNone);
        std::vector<bool> taken(b.size());
        Match(a, b, partner, taken, [&](size_t i, size_t j) {
            return chunk.Of(records[i]) == ChunkAt(b_bytes, category, OffsetOf(b[j])).bytes;
        });
        std::vector<size_t> missing;
        for (size_t i = 0; i < a.size(); ++i) {
            if (partner[i] == kNone)
                missing.push_back(i);
        }
        return missing;
    });
}

}  // namespace velmoran
