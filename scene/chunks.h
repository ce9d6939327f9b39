#pragma once

// One record as its chunk: the bytes a save writes into a section and an export writes into
// an exchange file, reading them back, and what a record adds to its section's size.

#include <cstdint>
#include <string_view>

#include "scene/file_io.h"
#include "scene/records.h"

namespace velmoran {

// Writes a name or title sub-chunk: the tag, the count, which also counts this framing, and
// the counted bytes of `bytes` (NUL-padded should it be shorter).
void WriteCountedSubChunk(FileWriter& file, uint16_t tag, int32_t count, std::string_view bytes);

// Writes the record's chunk at the writer's position, each field as its stored bits. The
// numbers of name and data bytes come from the count fields (nameSize - 6, nameLength,
// dataLength); computes and validates nothing.
void WriteRecordChunk(FileWriter& file, const standobj& record);
void WriteRecordChunk(FileWriter& file, const definition& record);
void WriteRecordChunk(FileWriter& file, const UVScrolling& record);
void WriteRecordChunk(FileWriter& file, const initscript& record);

// Where the tail of an object or a definition ends. In a scene the chunk ends at its start
// plus its `size`, and only where one of the tags that may follow it stands there (0x4010 or
// 0xAE20 after an object; 0xAE21, 0xAE50 or 0xAE02 after a definition); anywhere else a tag
// value is tail data. In an exchange file the tail runs to the end of the file.
enum class TailEnd { kAtBoundaryTag, kAtEndOfFile };

// Read the chunk that starts at `start` into a fresh record and return the offset of its
// end. When they return, the whole chunk is held in the window, and the record's bytes are
// views into it. UV-scrolling and init-script chunks end after their name and data. Counts
// larger than the bytes left fail with "Read beyond end of file" before anything is
// allocated; a negative dataLength fails with "Range check error".
uint64_t ReadChunk(ByteWindow& in, uint64_t start, standobj& record, TailEnd tail_end);
uint64_t ReadChunk(ByteWindow& in, uint64_t start, definition& record, TailEnd tail_end);
uint64_t ReadChunk(ByteWindow& in, uint64_t start, UVScrolling& record);
uint64_t ReadChunk(ByteWindow& in, uint64_t start, initscript& record);

// What a record adds to its section's size, from its contents (fixed fields plus the byte
// lengths of name, tail and data); reads no count or size field. ChunkLength is the same in
// 64 bits, ChunkContribution as the 32-bit size fields hold it.
uint64_t ChunkLength(const standobj& record);
uint64_t ChunkLength(const definition& record);
uint64_t ChunkLength(const UVScrolling& record);
uint64_t ChunkLength(const initscript& record);
template <typename Record>
uint32_t ChunkContribution(const Record& record) {
    return static_cast<uint32_t>(ChunkLength(record));
}

}  // namespace velmoran
