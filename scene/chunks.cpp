// Record chunks: reading one from its bytes, writing it, and its length.

#include "scene/chunks.h"

#include <cstring>
#include <initializer_list>

#include "platform/byte_order.h"
#include "platform/error.h"

namespace velmoran {
namespace {

// The `length` bytes at `offset` of a chunk whose first byte is at `base`. A record's byte
// string holds at most 4 GiB; only an exchange file could offer more, and it cannot be held.
Bytes Slice(const char* base, uint64_t offset, uint64_t length) {
    if (length > UINT32_MAX)
        throw Error(kOutOfMemory);
    return std::string_view(base + offset, static_cast<size_t>(length));
}

// Reads the name sub-chunk at `at`: nameTag, the name's count (its size field) and the name;
// returns the offset after the name and sets `name_at` to where the name starts.
template <typename Record>
uint64_t ReadNameSubChunk(ByteWindow& in, uint64_t at, Record& r, uint64_t& name_at) {
    // Only offsets are settled here, no view of the name is taken: over a buffered window a
    // pointer from At holds until the next call, and the tail is still to be fetched. The callers
    // cut the name once HoldTail has the whole chunk.
    r.nameTag = in.U16(at);
    r.nameSize = in.I32(at + kTagSize);
    name_at = at + kFramingSize;
    // The count includes the 6 bytes of tag and count field, so a nameSize of 11 stands for a
    // 5-byte name.
    uint64_t length = CountedBytes(r.nameSize, Record::kNameCountBias);
    in.Require(name_at, length);
    return name_at + length;
}

// The end of a tail that starts at `tail_at` in the chunk at `start`, the whole chunk held
// in the window; returns the chunk's first byte.
const char* HoldTail(ByteWindow& in, uint64_t start, uint32_t size, uint64_t tail_at,
                     TailEnd tail_end, std::initializer_list<uint16_t> boundaries, uint64_t& end) {
    // Here the record's own size field has no say; the tail takes whatever follows the name,
    // possibly nothing.
    if (tail_end == TailEnd::kAtEndOfFile) {
        end = in.size();
        return in.At(start, end - start);
    }
    // The sum is formed in 64 bits, so a large size cannot wrap round to a small offset. An end
    // before `tail_at` would cut into the fields or the name just read, and the two bytes after
    // the end must exist because they are compared with the boundary tags.
    end = start + size;
    if (end < tail_at || !in.Has(end, kTagSize))
        throw Error::Io(kReadBeyondEnd);
    // Chunk and following tag are asked for in one call, since a second At could move the buffer
    // and leave `base` dangling. With start 100 and size 50, bytes 100 to 151 are held and the tag
    // is read at base + 50.
    const char* base = in.At(start, end + kTagSize - start);
    uint16_t found = LoadU16(reinterpret_cast<const uint8_t*>(base + (end - start)));
    for (uint16_t b : boundaries) {
        if (found == b)
            return base;
    }
    // A size that leads to some other tag is treated like a truncated file: the end of the tail
    // cannot be known.
    throw Error::Io(kReadBeyondEnd);
}

}  // namespace

// The count of a name or title sub-chunk counts its framing.
constexpr int32_t kSubChunkCountBias = kFramingSize;
// ReadNameSubChunk takes the bias from the record type while WriteCountedSubChunk uses this one
// constant. Were they to differ, a chunk would be written with another number of name bytes than
// is read back.
static_assert(standobj::kNameCountBias == kSubChunkCountBias &&
              definition::kNameCountBias == kSubChunkCountBias &&
              scene2params::kTitleCountBias == kSubChunkCountBias);

void WriteCountedSubChunk(FileWriter& file, uint16_t tag, int32_t count, std::string_view bytes) {
    file.WriteU16(tag);
    file.WriteI32(count);
    file.WriteCounted(bytes, CountedBytes(count, kSubChunkCountBias));
}

void WriteRecordChunk(FileWriter& file, const standobj& record) {
    file.WriteU16(record.tag);
    // The stored size goes out unchanged, and in a scene ReadChunk finds the end of the tail by
    // it. Whoever alters the name, the tail or the sub-block has to bring size up to date before
    // writing.
    file.WriteU32(record.size);
    // No tag is written separately for the sub-block, because its first two bytes are the tag:
    // ReadChunk copies the block from the tag on.
    if (record.hasSubBlock())
        file.Write(record.subBlock.data(), record.subBlock.size());
    WriteCountedSubChunk(file, record.nameTag, record.nameSize, record.name);
    file.Write(record.tail);
}

void WriteRecordChunk(FileWriter& file, const definition& record) {
    file.WriteU16(record.tag);
    file.WriteU32(record.size);
    WriteCountedSubChunk(file, record.nameTag, record.nameSize, record.name);
    // The tail has no count of its own in the chunk, so it goes out at its actual length, unlike
    // the name before it.
    file.Write(record.tail);
}

void WriteRecordChunk(FileWriter& file, const UVScrolling& record) {
    file.WriteU16(record.tag);
    file.WriteU32(record.size);
    file.Write(record.params.data(), record.params.size());
    file.WriteI32(record.nameLength);
    // nameLength counts the name alone, without the framing that nameSize includes: a 5-byte name
    // has 5 here, but 11 in an object or a definition.
    file.WriteCounted(record.name, CountedBytes(record.nameLength));
}

void WriteRecordChunk(FileWriter& file, const initscript& record) {
    file.WriteU16(record.tag);
    file.WriteU32(record.size);
    file.WriteU8(record.flag);
    file.WriteI32(record.nameLength);
    file.WriteCounted(record.name, CountedBytes(record.nameLength));
    file.WriteI32(record.dataLength);
    file.WriteCounted(record.data, CountedBytes(record.dataLength));
}

uint64_t ReadChunk(ByteWindow& in, uint64_t start, standobj& r, TailEnd tail_end) {
    // Starting from an empty record matters when `r` is reused: a chunk without a sub-block would
    // otherwise keep the one of the record read before.
    r = standobj{};
    r.tag = in.U16(start);
    r.size = in.U32(start + kTagSize);
    uint64_t at = start + kFramingSize;
    // The sub-block is optional and is told from the name sub-chunk by the tag that stands there.
    // It is copied into the record, while name and tail become views.
    if (in.U16(at) == kObjectSubChunkTag) {
        std::memcpy(r.subBlock.data(), in.At(at, kSubBlockSize), kSubBlockSize);
        at += kSubBlockSize;
    }
    uint64_t name_at = 0;
    uint64_t tail_at = ReadNameSubChunk(in, at, r, name_at);
    uint64_t end = 0;
    // This has to be the last request to the window: `base` and the views cut from it would not
    // survive another one that moves the buffer.
    const char* base =
        HoldTail(in, start, r.size, tail_at, tail_end, {kObjectTag, kDefinitionsSectionTag}, end);
    r.name = Slice(base, name_at - start, tail_at - name_at);
    r.tail = Slice(base, tail_at - start, end - tail_at);
    return end;
}

uint64_t ReadChunk(ByteWindow& in, uint64_t start, definition& r, TailEnd tail_end) {
    r = definition{};
    r.tag = in.U16(start);
    r.size = in.U32(start + kTagSize);
    uint64_t name_at = 0;
    // A definition has no optional block, so its name sub-chunk follows the framing directly.
    uint64_t tail_at = ReadNameSubChunk(in, start + kFramingSize, r, name_at);
    uint64_t end = 0;
    const char* base =
        HoldTail(in, start, r.size, tail_at, tail_end,
                 {kDefinitionTag, kInitScriptsSectionTag, kUvScrollingSectionTag}, end);
    r.name = Slice(base, name_at - start, tail_at - name_at);
    r.tail = Slice(base, tail_at - start, end - tail_at);
    return end;
}

uint64_t ReadChunk(ByteWindow& in, uint64_t start, UVScrolling& r) {
    r = UVScrolling{};
    r.tag = in.U16(start);
    r.size = in.U32(start + kTagSize);
    std::memcpy(r.params.data(), in.At(start + UVScrolling::kParamsOffset, kParamsSize),
                kParamsSize);
    r.nameLength = in.I32(start + UVScrolling::kNameLengthOffset);
    uint64_t name_length = CountedBytes(r.nameLength);
    in.Require(start + UVScrolling::kNameOffset, name_length);
    // The end comes from the name's length; the size field is stored in the record but not used to
    // find it.
    uint64_t length = UVScrolling::kFixedLength + name_length;
    // The chunk is requested again from its start, in one piece, because the field reads above may
    // have moved the buffer.
    const char* base = in.At(start, length);
    r.name = Slice(base, UVScrolling::kNameOffset, name_length);
    return start + length;
}

uint64_t ReadChunk(ByteWindow& in, uint64_t start, initscript& r) {
    r = initscript{};
    r.tag = in.U16(start);
    r.size = in.U32(start + kTagSize);
    r.flag = in.U8(start + initscript::kFlagOffset);
    r.nameLength = in.I32(start + initscript::kNameLengthOffset);
    uint64_t name_length = CountedBytes(r.nameLength);
    in.Require(start + initscript::kNameOffset, name_length);
    // The data's count stands after the name, so its fixed offset holds for an empty name and a
    // 5-byte name shifts it by 5.
    r.dataLength = in.I32(start + initscript::kDataLengthOffset + name_length);
    // A negative count is refused before it is turned into a length, and so has an error of its
    // own instead of the one for reading too far.
    if (r.dataLength < 0)
        throw Error(kRangeCheckError);
    uint64_t data_length = CountedBytes(r.dataLength);
    uint64_t length = initscript::kFixedLength + name_length + data_length;
    in.Require(start, length);
    const char* base = in.At(start, length);
    r.name = Slice(base, initscript::kNameOffset, name_length);
    r.data = Slice(base, initscript::kDataOffset + name_length, data_length);
    return start + length;
}

// Agrees with what WriteRecordChunk puts out as long as the count fits the name, such as nameSize
// 11 with 5 name bytes. Otherwise the writer pads or cuts the name to the count, while this sum
// still takes its real length.
uint64_t ChunkLength(const standobj& record) {
    return standobj::kFixedLength + (record.hasSubBlock() ? kSubBlockSize : 0) +
           record.name.size() + record.tail.size();
}

uint64_t ChunkLength(const definition& record) {
    return definition::kFixedLength + record.name.size() + record.tail.size();
}

uint64_t ChunkLength(const UVScrolling& record) {
    return UVScrolling::kFixedLength + record.name.size();
}

// The same sum that ReadChunk forms from the two counts, here taken from the name and data
// themselves.
uint64_t ChunkLength(const initscript& record) {
    return initscript::kFixedLength + record.name.size() + record.data.size();
}

}  // namespace velmoran
