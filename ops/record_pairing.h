#pragma once

// Pairing the records of one category of two scenes, as the comparison and the merge pair
// them: records with the same chunk bytes first (each record of A, in index order, takes the
// first record of B not yet taken with the same bytes), then the records left over with the
// same name (the bytes before the first NUL), in index order. A scene read as a stream costs
// 16 bytes per record (a hash of its chunk and where it lies); a scene in memory the same.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "scene/file_io.h"
#include "scene/records.h"
#include "scene/scene_reader.h"

namespace velmoran {

// A record while scenes are paired: a hash of its chunk (later of its name) and where the
// chunk starts (in a scene in memory, its index). Its index is its place in its category's
// list.
struct ChunkKey {
    uint64_t hash;
    uint64_t offset;  // with kSameAsA when the chunk is known to equal one of A's
};
static_assert(sizeof(ChunkKey) == 16);
// Set in a record of B whose chunk was found, as B was walked, to equal the chunk of a record
// of A (which one, its SameRuns say): the common case of scenes that mostly agree costs no
// second read.
inline constexpr uint64_t kSameAsA = uint64_t{1} << 63;

inline uint64_t OffsetOf(const ChunkKey& key) {
    return key.offset & ~kSameAsA;
}

using CategoryKeys = std::array<std::vector<ChunkKey>, 4>;

// No partner.
inline constexpr uint32_t kNoPartner = std::numeric_limits<uint32_t>::max();

// Where the records of B marked kSameAsA lie in A: from B's record `b` on (up to the next run),
// B's record b + n so marked holds the bytes of A's record a + n. A new run starts only where
// records were added or removed, so a category costs a few bytes per such place.
struct SameRun {
    uint32_t b;
    uint32_t a;
};
using SameRuns = std::vector<SameRun>;

// The record of A that a record of B is known to equal, found through the runs; mostly asked
// for in B's order.
class SameAsA {
  public:
    SameAsA(const std::vector<ChunkKey>& b, const SameRuns& runs) : b_(b), runs_(runs) {}
    // A's record with the bytes of B's record j, or kNoPartner when that is not known.
    uint32_t operator()(size_t j);

  private:
    const std::vector<ChunkKey>& b_;
    const SameRuns& runs_;
    size_t run_ = 0;  // the run found last
};

inline constexpr std::array<Category, 4> kCategoryOrder = {
    Category::kObjects, Category::kDefinitions, Category::kInitScripts, Category::kOther};

inline size_t Slot(Category category) {
    return static_cast<size_t>(category);
}

// The category of a section's records.
inline Category CategoryOf(Section section) {
    switch (section) {
        case Section::kObjects:
            return Category::kObjects;
        case Section::kDefinitions:
            return Category::kDefinitions;
        case Section::kUvScrollings:
            return Category::kOther;
        case Section::kInitScripts:
            return Category::kInitScripts;
    }
    return Category::kOther;
}

uint64_t HashBytes(std::string_view bytes);

// The header and each record's key, by category, collected by walking a scene.
class SceneKeyCollector : public ChunkVisitor {
  public:
    void OnHeader(const scene2params& header, std::string_view) override;
    void OnSectionEnd(Section section, uint64_t end) override {
        chunksEnd[Slot(CategoryOf(section))] = end;
    }
    // Collects only the records of `category`.
    void OnlyCategory(Category category) { only_ = category; }
    // Room for about `counts` keys of each category (by Category), taken at once.
    void Reserve(const std::array<size_t, 4>& counts);
    // Compares each chunk with the one of `a` (whose scene is in `a_file`) that follows the
    // last one found equal, or failing that with those a little way after it that have its
    // hash: chunks found equal are marked kSameAsA, and where they lie in A kept in sameRuns.
    // A is read beside B, as one stream.
    void Against(const SceneKeyCollector& a, File& a_file);

    CategoryKeys keys;
    // Collected against A: where the records marked kSameAsA lie in A (by Category).
    std::array<SameRuns, 4> sameRuns;
    // Where the last chunk of each category ends (by Category).
    std::array<uint64_t, 4> chunksEnd{};
    // The header, its title left out (held in title()).
    const scene2params& header() const { return header_; }
    const std::string& title() const { return title_; }

  private:
    void OnChunk(Category category, uint64_t offset, std::string_view chunk) override;

    scene2params header_;
    std::string title_;
    std::optional<Category> only_;
    // Whether A's record `i` of `category` holds `chunk`, read from A's window.
    bool SameAsAt(Category category, size_t i, std::string_view chunk);

    const SceneKeyCollector* a_ = nullptr;
    std::unique_ptr<ByteWindow> a_bytes_;
    std::array<size_t, 4> next_a_{};  // by Category: A's record after the last one found equal
};

// The records of one category of one side of a pairing: each one's chunk and stored name by
// its key. What they return is valid until the next call on the same source.
class RecordSource {
  public:
    virtual ~RecordSource() = default;
    virtual std::string_view Chunk(const ChunkKey& key) = 0;
    virtual std::string_view Name(const ChunkKey& key) = 0;
};

// A chunk read again by its offset, with its stored name; valid until the window's next use.
struct HeldChunk {
    std::string_view bytes;
    std::string_view name;
};
HeldChunk ChunkAt(ByteWindow& in, Category category, uint64_t offset);

// The records of a scene file read again one at a time by their offsets, through a small
// buffer (or where the file's bytes lie in memory).
class FileRecords : public RecordSource {
  public:
    FileRecords(File& file, Category category);
    // Knowing the category's keys as they were collected (in index order) and where its last
    // chunk ends: a chunk of one of them runs to the next one's offset, and none of its fields
    // is read to find its end.
    FileRecords(File& file, Category category, const std::vector<ChunkKey>& keys, uint64_t end);
    FileRecords(std::string_view bytes, Category category, const std::vector<ChunkKey>& keys,
                uint64_t end);
    std::string_view Chunk(const ChunkKey& key) override;
    std::string_view Name(const ChunkKey& key) override {
        return ChunkAt(in_, category_, OffsetOf(key)).name;
    }
    // The window, for reading further chunks by offset.
    ByteWindow& window() { return in_; }

  private:
    // The place of the key at `offset` among keys_, or keys_->size().
    size_t PlaceOf(uint64_t offset);

    ByteWindow in_;
    Category category_;
    const std::vector<ChunkKey>* keys_ = nullptr;
    uint64_t end_ = 0;
    size_t last_ = 0;  // the place found last: chunks are mostly asked for in order
};

// `count` partners, none yet, in memory taken in large pages (it is touched whole at once).
std::vector<uint32_t> NoPartners(size_t count);

// How the records of A and B of one category pair up.
struct RecordPairing {
    // For each record of A: its partner in B, or kNoPartner.
    std::vector<uint32_t> partner;
    // For each record of A: paired by the same chunk bytes (not by name).
    std::vector<bool> sameBytes;
    // For each record of B: it has a partner in A.
    std::vector<bool> taken;
    // The records of B paired by bytes, read in the order of their partners in A, do not rise.
    bool reordered = false;
};

// Pairs the records of A and B whose keys are `a` and `b` (their hashes are used up: those of
// the records left over after the bytes are paired become hashes of names). With `b_same` (the
// runs B's keys were collected with against A), a key of B marked kSameAsA is the same as the
// record of A the runs name, with nothing read. Costs a few bits per record and 20 bytes per
// record left over once both are walked in step (every record of B, at most) while it runs.
RecordPairing PairRecords(std::vector<ChunkKey>& a, RecordSource& a_records,
                          std::vector<ChunkKey>& b, RecordSource& b_records,
                          const SameRuns* b_same = nullptr);

// For each entry of `a` without a partner, in order: the first entry of `b`, in order, not
// taken, with the same hash and for which `same` holds; it is then taken. `known(j)`, when
// given, names without reading anything an entry of `a` that is the same as entry j of `b`
// (kNoPartner when none is known).
void MatchKeys(const std::vector<ChunkKey>& a, const std::vector<ChunkKey>& b,
               std::vector<uint32_t>& partner, std::vector<bool>& taken,
               const std::function<bool(size_t, size_t)>& same,
               const std::function<uint32_t(size_t)>& known = {});

}  // namespace velmoran
