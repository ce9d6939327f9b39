// Pairing records of two scenes: hashes and offsets while walking, then each category matched
// through its hashes and checked byte for byte, the rest by name.

#include "ops/record_pairing.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/codepage.h"
#include "scene/chunks.h"

namespace velmoran {
namespace {

// Chunks read again one at a time, by offset: a small buffer (a page), since they may be asked
// for in any order and mostly lie far apart: each read costs a call, and no more bytes copied
// than a page.
constexpr size_t kRereadBuffer = 4 * 1024;

template <typename Record>
HeldChunk Held(ByteWindow& in, uint64_t offset, uint64_t end, const Record& record) {
    return {std::string_view(in.At(offset, end - offset), static_cast<size_t>(end - offset)),
            record.name.view()};
}

}  // namespace

uint64_t HashBytes(std::string_view bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

void SceneKeyCollector::OnHeader(const scene2params& header, std::string_view) {
    header_ = header;
    title_.assign(header.title);
    header_.title = {};
}

void SceneKeyCollector::Reserve(const std::array<size_t, 4>& counts) {
    // A few more than that: room not used is never touched.
    for (size_t slot = 0; slot < counts.size(); ++slot) {
        if (keys[slot].capacity() >= counts[slot] + counts[slot] / 64)
            continue;
        keys[slot].reserve(counts[slot] + counts[slot] / 64);
        AdviseLargePages(keys[slot].data(), keys[slot].capacity() * sizeof(ChunkKey));
    }
}

void SceneKeyCollector::Against(const SceneKeyCollector& a, File& a_file) {
    a_ = &a;
    // Mostly about as many records as A.
    std::array<size_t, 4> counts{};
    for (size_t slot = 0; slot < counts.size(); ++slot)
        counts[slot] = a.keys[slot].size();
    Reserve(counts);
    // Read in step with B's walk, so as one stream.
    a_bytes_ = std::make_unique<ByteWindow>(a_file);
}

namespace {

// How far ahead of the record expected next a chunk of B is looked for in A (by hash, then
// byte for byte), and how many bytes of A that may span: a run of records removed in B
// shorter than this is stepped over.
constexpr size_t kLookAhead = 64;
constexpr uint64_t kLookAheadBytes = 1 << 20;

}  // namespace

bool SceneKeyCollector::SameAsAt(Category category, size_t i, std::string_view chunk) {
    const std::vector<ChunkKey>& theirs = a_->keys[Slot(category)];
    const uint64_t from = theirs[i].offset;
    const uint64_t to =
        i + 1 < theirs.size() ? theirs[i + 1].offset : a_->chunksEnd[Slot(category)];
    return to - from == chunk.size() && a_bytes_->Has(from, chunk.size()) &&
           std::memcmp(a_bytes_->At(from, chunk.size()), chunk.data(), chunk.size()) == 0;
}

// A chunk that a scene's walk hands over is what a save writes for its record.
void SceneKeyCollector::OnChunk(Category category, uint64_t offset, std::string_view chunk) {
    if (only_ && *only_ != category)
        return;
    auto& mine = keys[Slot(category)];
    if (a_ == nullptr) {
        mine.push_back({HashBytes(chunk), offset});
        return;
    }
    const std::vector<ChunkKey>& theirs = a_->keys[Slot(category)];
    size_t& next = next_a_[Slot(category)];
    auto found = [&](size_t i, uint64_t hash) {
        next = i + 1;
        SameRuns& runs = sameRuns[Slot(category)];
        const auto j = static_cast<uint32_t>(mine.size());
        if (runs.empty() || j - runs.back().b != i - runs.back().a) {
            // A run costs 8 bytes: past one for every 8 of A's records (scenes that hardly
            // agree in order), what is found is left to the pairing to read again.
            if (runs.size() >= std::max<size_t>(theirs.size() / 8, 64)) {
                mine.push_back({hash, offset});
                return;
            }
            runs.push_back({j, static_cast<uint32_t>(i)});
        }
        mine.push_back({hash, offset | kSameAsA});
    };
    // A's record after the last one found equal: when it holds the same bytes, it has the same
    // hash, and nothing needs hashing.
    if (next < theirs.size()) {
        a_bytes_->KeepFrom(theirs[next].offset);  // nothing before it is asked for again
        if (SameAsAt(category, next, chunk)) {
            found(next, theirs[next].hash);
            return;
        }
    }
    // Records removed in B, or this one changed or added: looked for a little way on.
    const uint64_t hash = HashBytes(chunk);
    for (size_t i = next + 1; i < theirs.size() && i <= next + kLookAhead &&
                              theirs[i].offset - theirs[next].offset <= kLookAheadBytes;
         ++i) {
        if (theirs[i].hash == hash && SameAsAt(category, i, chunk)) {
            found(i, hash);
            return;
        }
    }
    mine.push_back({hash, offset});
}

uint32_t SameAsA::operator()(size_t j) {
    if (j >= b_.size() || (b_[j].offset & kSameAsA) == 0 || runs_.empty())
        return kNoPartner;
    if (run_ >= runs_.size() || runs_[run_].b > j) {
        // Not after the run found last: looked up.
        const auto after =
            std::upper_bound(runs_.begin(), runs_.end(), j,
                             [](size_t value, const SameRun& run) { return value < run.b; });
        if (after == runs_.begin())
            return kNoPartner;
        run_ = static_cast<size_t>(after - runs_.begin()) - 1;
    }
    while (run_ + 1 < runs_.size() && runs_[run_ + 1].b <= j)
        ++run_;
    return static_cast<uint32_t>(runs_[run_].a + (j - runs_[run_].b));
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

FileRecords::FileRecords(File& file, Category category)
    : in_(file, kRereadBuffer), category_(category) {}

FileRecords::FileRecords(File& file, Category category, const std::vector<ChunkKey>& keys,
                         uint64_t end)
    : in_(file, kRereadBuffer), category_(category), keys_(&keys), end_(end) {}

FileRecords::FileRecords(std::string_view bytes, Category category,
                         const std::vector<ChunkKey>& keys, uint64_t end)
    : in_(bytes), category_(category), keys_(&keys), end_(end) {}

size_t FileRecords::PlaceOf(uint64_t offset) {
    const std::vector<ChunkKey>& keys = *keys_;
    for (const size_t guess : {last_ + 1, last_}) {
        if (guess < keys.size() && OffsetOf(keys[guess]) == offset)
            return last_ = guess;
    }
    const auto at =
        std::lower_bound(keys.begin(), keys.end(), offset,
                         [](const ChunkKey& key, uint64_t value) { return OffsetOf(key) < value; });
    if (at == keys.end() || OffsetOf(*at) != offset)
        return keys.size();
    return last_ = static_cast<size_t>(at - keys.begin());
}

std::string_view FileRecords::Chunk(const ChunkKey& key) {
    const uint64_t offset = OffsetOf(key);
    const size_t place = keys_ != nullptr ? PlaceOf(offset) : 0;
    if (keys_ == nullptr || place == keys_->size())
        return ChunkAt(in_, category_, offset).bytes;
    const uint64_t end = place + 1 < keys_->size() ? OffsetOf((*keys_)[place + 1]) : end_;
    in_.KeepFrom(offset);
    return {in_.At(offset, end - offset), static_cast<size_t>(end - offset)};
}

namespace {

// How far ahead in `b` an entry of `a` is looked for while both are walked in step: a run of
// entries added in `b` shorter than this is stepped over.
constexpr size_t kStepAhead = 64;

// MatchKeys for the entries of `a` without a partner and of `b` not taken, through a lookup in
// `b`'s entries sorted by hash. Costs 20 bytes and a bit per entry of `b` not taken.
template <typename Same>
void MatchByLookup(const std::vector<ChunkKey>& a, const std::vector<ChunkKey>& b,
                   std::vector<uint32_t>& partner, std::vector<bool>& taken, Same& same) {
    // B's entries not taken, by hash and then index.
    std::vector<std::pair<uint64_t, uint32_t>> order;
    order.reserve(b.size() - static_cast<size_t>(std::count(taken.begin(), taken.end(), true)));
    for (size_t j = 0; j < b.size(); ++j) {
        if (!taken[j])
            order.emplace_back(b[j].hash, static_cast<uint32_t>(j));
    }
    if (order.empty())
        return;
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
    for (size_t i = 0; i < a.size(); ++i) {
        if (partner[i] != kNoPartner)
            continue;
        const uint64_t hash = a[i].hash;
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
                break;
            }
        }
    }
}

// For each entry of `a` without a partner, in order: the first entry of `b`, in order, not
// taken, with the same hash and for which `same` holds; it is then taken.
//
// `known(j)`, when given, names without reading anything an entry of `a` the same as entry j of
// `b`. While entry i of `b` is so known to be the same as entry i of `a`, from the first entry
// on, each entry of `a` takes the one of `b` at its index with no lookup: every entry of `b`
// before it is taken.
//
// Scenes that share most records hold them in much the same order, so both are walked in step
// first: each entry of `a` takes the first entry of `b` not taken with its hash and bytes a
// little way after the one taken last, with no lookup (a lookup costs a sort of every entry of
// `b`, and a few misses of the cache for each). That is the rule's choice for every hash whose
// entries on both sides were all paired so, in their order: the k-th of `a` then holds the
// bytes of the k-th of `b`, which no entry of `b` before it not taken holds. The pairs of the
// other hashes, those of an entry left over on either side, are undone, and those entries
// are paired through the lookup.
//
// Written once for callers that pass the functions straight (inlined, as a million calls
// want) and for those that pass std::function.
template <typename Same, typename Known>
void MatchKeysWith(const std::vector<ChunkKey>& a, const std::vector<ChunkKey>& b,
                   std::vector<uint32_t>& partner, std::vector<bool>& taken, Same&& same,
                   Known&& known, bool has_known) {
    size_t i = 0;
    if (has_known) {
        for (;
             i < a.size() && i < b.size() && partner[i] == kNoPartner && !taken[i] && known(i) == i;
             ++i) {
            partner[i] = static_cast<uint32_t>(i);
            taken[i] = true;
        }
    }
    std::vector<uint8_t> in_step(a.size());  // bytes: looked at once for every entry
    size_t expected = i;
    for (; i < a.size(); ++i) {
        if (partner[i] != kNoPartner)
            continue;
        const uint64_t hash = a[i].hash;
        for (size_t j = expected; j < b.size() && j < expected + kStepAhead; ++j) {
            if (!taken[j] && b[j].hash == hash && same(i, j)) {
                partner[i] = static_cast<uint32_t>(j);
                taken[j] = true;
                in_step[i] = true;
                expected = j + 1;
                break;
            }
        }
    }
    // The hashes of the entries left over, on either side.
    std::vector<uint64_t> left;
    for (size_t k = 0; k < a.size(); ++k) {
        if (partner[k] == kNoPartner)
            left.push_back(a[k].hash);
    }
    for (size_t j = 0; j < b.size(); ++j) {
        if (!taken[j])
            left.push_back(b[j].hash);
    }
    if (left.empty())
        return;
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    // Most hashes are not among them: their top bits say so with no search.
    std::vector<bool> may_be_left(1 << 16);
    for (uint64_t hash : left)
        may_be_left[hash >> 48] = true;
    for (size_t k = 0; k < a.size(); ++k) {
        if (in_step[k] && may_be_left[a[k].hash >> 48] &&
            std::binary_search(left.begin(), left.end(), a[k].hash)) {
            taken[partner[k]] = false;
            partner[k] = kNoPartner;
        }
    }
    MatchByLookup(a, b, partner, taken, same);
}

}  // namespace

void MatchKeys(const std::vector<ChunkKey>& a, const std::vector<ChunkKey>& b,
               std::vector<uint32_t>& partner, std::vector<bool>& taken,
               const std::function<bool(size_t, size_t)>& same,
               const std::function<uint32_t(size_t)>& known) {
    MatchKeysWith(a, b, partner, taken, same, known, static_cast<bool>(known));
}

std::vector<uint32_t> NoPartners(size_t count) {
    std::vector<uint32_t> partners;
    partners.reserve(count);
    AdviseLargePages(partners.data(), count * sizeof(uint32_t));
    partners.assign(count, kNoPartner);
    return partners;
}

RecordPairing PairRecords(std::vector<ChunkKey>& a, RecordSource& a_records,
                          std::vector<ChunkKey>& b, RecordSource& b_records,
                          const SameRuns* b_same) {
    RecordPairing pairing;
    pairing.partner = NoPartners(a.size());
    pairing.taken.assign(b.size(), false);
    const SameRuns none;
    SameAsA same_as_a(b, b_same != nullptr ? *b_same : none);
    MatchKeysWith(
        a, b, pairing.partner, pairing.taken,
        [&](size_t i, size_t j) {
            if (same_as_a(j) == i)
                return true;
            return a_records.Chunk(a[i]) == b_records.Chunk(b[j]);
        },
        same_as_a, b_same != nullptr);
    // Paired by their bytes; the rest are paired by name.
    pairing.sameBytes.assign(a.size(), false);
    uint32_t last = 0;
    bool any = false;
    size_t a_left = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (pairing.partner[i] == kNoPartner) {
            a[i].hash = HashBytes(NameText(a_records.Name(a[i])));
            ++a_left;
            continue;
        }
        pairing.sameBytes[i] = true;
        pairing.reordered = pairing.reordered || (any && pairing.partner[i] <= last);
        last = pairing.partner[i];
        any = true;
    }
    size_t b_left = 0;
    for (size_t j = 0; j < b.size(); ++j) {
        if (!pairing.taken[j]) {
            b[j].hash = HashBytes(NameText(b_records.Name(b[j])));
            ++b_left;
        }
    }
    auto same_name = [&](const ChunkKey& x, const ChunkKey& y) {
        return NameText(a_records.Name(x)) == NameText(b_records.Name(y));
    };
    if ((a_left + b_left) * 8 > a.size() + b.size()) {
        MatchKeys(a, b, pairing.partner, pairing.taken,
                  [&](size_t i, size_t j) { return same_name(a[i], b[j]); });
        return pairing;
    }
    // Few left over, as when the scenes mostly agree: those alone are matched, in their order
    // (which is all the rule looks at), instead of walking every record again.
    std::vector<ChunkKey> a_keys;
    std::vector<uint32_t> a_index;
    a_keys.reserve(a_left);
    a_index.reserve(a_left);
    for (size_t i = 0; i < a.size(); ++i) {
        if (pairing.partner[i] == kNoPartner) {
            a_keys.push_back(a[i]);
            a_index.push_back(static_cast<uint32_t>(i));
        }
    }
    std::vector<ChunkKey> b_keys;
    std::vector<uint32_t> b_index;
    b_keys.reserve(b_left);
    b_index.reserve(b_left);
    for (size_t j = 0; j < b.size(); ++j) {
        if (!pairing.taken[j]) {
            b_keys.push_back(b[j]);
            b_index.push_back(static_cast<uint32_t>(j));
        }
    }
    std::vector<uint32_t> partner(a_keys.size(), kNoPartner);
    std::vector<bool> taken(b_keys.size(), false);
    MatchKeys(a_keys, b_keys, partner, taken,
              [&](size_t i, size_t j) { return same_name(a_keys[i], b_keys[j]); });
    for (size_t i = 0; i < partner.size(); ++i) {
        if (partner[i] != kNoPartner) {
            pairing.partner[a_index[i]] = b_index[partner[i]];
            pairing.taken[b_index[partner[i]]] = true;
        }
    }
    return pairing;
}

}  // namespace velmoran
