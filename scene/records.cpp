// The document's byte store, record counts and names by category, and the draw distance's bits.

#include "scene/records.h"

#include <cstring>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include "platform/byte_order.h"

namespace velmoran {

char* ByteStore::NewSnapshot(size_t length) {
    // Left uninitialised: the file's bytes are read straight into it.
    snapshot_.reset(new char[length == 0 ? 1 : length]);
#ifdef __linux__
    // The whole snapshot is touched at once: large pages make that many times cheaper where
    // the system offers them (a hint; nothing changes where it does not).
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    if (length >= 2 * kLargePage) {
        auto first = reinterpret_cast<uintptr_t>(snapshot_.get());
        uintptr_t start = (first + kLargePage - 1) & ~(kLargePage - 1);
        uintptr_t end = (first + length) & ~(kLargePage - 1);
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
#endif
    return snapshot_.get();
}

char* ByteStore::NewPiece(size_t length) {
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < length) {
        // A piece larger than a quarter block gets a block of its own, so that little of a
        // block is left unused.
        const size_t size = length > kBlockSize / 4 ? length : kBlockSize;
        Block block;
        block.bytes.reset(new char[size == 0 ? 1 : size]);
        block.size = size;
        blocks_.push_back(std::move(block));
    }
    Block& block = blocks_.back();
    char* piece = block.bytes.get() + block.used;
    lastStart_ = block.used;
    block.used += length;
    return piece;
}

std::string_view ByteStore::Keep(std::initializer_list<std::string_view> parts) {
    size_t length = 0;
    for (const std::string_view part : parts)
        length += part.size();
    char* piece = NewPiece(length);
    size_t at = 0;
    for (const std::string_view part : parts) {
        if (!part.empty())
            std::memcpy(piece + at, part.data(), part.size());
        at += part.size();
    }
    return {piece, length};
}

void ByteStore::ForgetLast() {
    if (blocks_.empty())
        return;
    blocks_.back().used = lastStart_;
    if (lastStart_ == 0)
        blocks_.pop_back();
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
