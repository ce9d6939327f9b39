// The document's byte store, record counts and names by category, and the draw distance's bits.

#include "scene/records.h"

#include <cstring>
#include <utility>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include "platform/byte_order.h"

namespace velmoran {

void AdviseLargePages([[maybe_unused]] const void* start, [[maybe_unused]] size_t length) {
#ifdef __linux__
    // Only the whole large pages inside the piece.
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    auto first = reinterpret_cast<uintptr_t>(start);
    uintptr_t from = (first + kLargePage - 1) & ~(kLargePage - 1);
    uintptr_t to = (first + length) & ~(kLargePage - 1);
    if (length >= kLargePage && to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

char* ByteStore::NewSnapshot(size_t length) {
    // Left uninitialised: the file's bytes are read straight into it, the whole snapshot at
    // once.
    snapshot_.reset(new char[length == 0 ? 1 : length]);
    AdviseLargePages(snapshot_.get(), length);
    return snapshot_.get();
}

char* ByteStore::NewPiece(size_t length) {
    // No bytes are a piece too: the one kept before must not be given back in their place.
    last_ = nullptr;
    if (length == 0)
        return nullptr;
    // A piece larger than a quarter block gets a block of its own, so that little of a block
    // is left unused; the others fill one block after another.
    const bool own = length > kBlockSize / 4;
    Block* block = own ? nullptr : filling_;
    if (!block || block->size - block->used < length) {
        const size_t size = own ? length : kBlockSize;
        auto bytes = std::make_unique_for_overwrite<char[]>(size);
        const char* start = bytes.get();
        block = &blocks_[start];
        block->bytes = std::move(bytes);
        block->size = size;
        if (!own)
            filling_ = block;
    }
    char* piece = block->bytes.get() + block->used;
    last_ = block;
    lastStart_ = block->used;
    block->used += length;
    ++block->views;
    return piece;
}

std::string_view ByteStore::Keep(std::initializer_list<std::string_view> parts) {
    size_t length = 0;
    for (const std::string_view part : parts)
        length += part.size();
    char* piece = NewPiece(length);
    if (length == 0)
        return {};
    size_t at = 0;
    for (const std::string_view part : parts) {
        if (!part.empty())
            std::memcpy(piece + at, part.data(), part.size());
        at += part.size();
    }
    return {piece, length};
}

void ByteStore::ForgetLast() {
    if (!last_)
        return;
    Block& block = *std::exchange(last_, nullptr);
    block.used = lastStart_;
    if (--block.views == 0)
        Drop(block);
}

bool ByteStore::Holds(const Block& block, const char* at) {
    // Comparing addresses of unrelated memory through the integers they stand for.
    const auto address = reinterpret_cast<uintptr_t>(at);
    const auto start = reinterpret_cast<uintptr_t>(block.bytes.get());
    return address - start < block.used;
}

ByteStore::Block* ByteStore::BlockOf(const char* at) {
    // Views come in runs into one block (the name and tail of a record, the records of one
    // import, of one deletion): the block found last is asked first.
    if (found_ && Holds(*found_, at))
        return found_;
    auto it = blocks_.upper_bound(at);
    if (it == blocks_.begin())
        return nullptr;
    --it;
    if (!Holds(it->second, at))
        return nullptr;
    found_ = &it->second;
    return found_;
}

void ByteStore::Share(std::string_view view) {
    if (view.empty())
        return;
    if (Block* block = BlockOf(view.data()))
        ++block->views;
}

void ByteStore::Release(std::string_view view) {
    if (view.empty())
        return;
    Block* block = BlockOf(view.data());
    if (block && block->views > 0 && --block->views == 0)
        Drop(*block);
}

void ByteStore::Drop(Block& block) {
    if (last_ == &block)
        last_ = nullptr;
    if (found_ == &block)
        found_ = nullptr;
    // The block that takes the next pieces is filled again from its start.
    if (filling_ == &block) {
        block.used = 0;
        return;
    }
    blocks_.erase(block.bytes.get());
}

size_t ByteStore::KeptBytes() const {
    size_t bytes = 0;
    for (const auto& [start, block] : blocks_)
        bytes += block.size;
    return bytes;
}

bool SceneDocument::operator==(const SceneDocument& o) const {
    return sceneHeader == o.sceneHeader && objects == o.objects && definitions == o.definitions &&
           initScripts == o.initScripts && uvScrollings == o.uvScrollings &&
           hadUvScrollingSection == o.hadUvScrollingSection;
}

size_t RecordCount(const SceneDocument& document, Category category) {
    return WithCollection(document, category, [](const auto& records) { return records.size(); });
}

std::string_view RecordName(const SceneDocument& document, Category category, size_t index) {
    return WithCollection(document, category, [index](const auto& records) -> std::string_view {
        return records.at(index).name;
    });
}

float DrawDistance(const scene2params& header) {
    return BitsToFloat(header.settings[kDrawDistanceSetting].value);
}

void SetDrawDistance(scene2params& header, float value) {
    header.settings[kDrawDistanceSetting].value = FloatBits(value);
}

}  // namespace velmoran
