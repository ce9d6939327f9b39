#pragma once

// One record as its chunk: the bytes a save writes into a section and an export writes into
// an exchange file, and what a record adds to its section's size.

#include <cstdint>

#include "scene/file_io.h"
#include "scene/records.h"

namespace velmoran {

// Writes the record's chunk at the writer's position, each field as its stored bits. The
// numbers of name and data bytes come from the count fields (nameSize - 6, nameLength,
// dataLength); computes and validates nothing.
void WriteRecordChunk(FileWriter& file, const standobj& record);
void WriteRecordChunk(FileWriter& file, const definition& record);
void WriteRecordChunk(FileWriter& file, const UVScrolling& record);
void WriteRecordChunk(FileWriter& file, const initscript& record);

// Read the fields of a chunk at the reader's position into a fresh record. Objects and
// definitions stop after the name: where their tail ends is decided differently in a scene
// (at the next boundary tag) and in an exchange file (at its end). UV-scrolling and init-script
// chunks are read whole. Counts larger than the bytes left fail with "Read beyond end of file"
// before anything is allocated; a negative dataLength fails with "Range check error".
void ReadChunkHead(FileReader& file, standobj& record);
void ReadChunkHead(FileReader& file, definition& record);
void ReadChunk(FileReader& file, UVScrolling& record);
void ReadChunk(FileReader& file, initscript& record);

// What a record adds to its section's size, from its contents (fixed fields plus the byte
// lengths of name, tail and data); reads no count or size field.
uint32_t ChunkContribution(const standobj& record);
uint32_t ChunkContribution(const definition& record);
uint32_t ChunkContribution(const UVScrolling& record);
uint32_t ChunkContribution(const initscript& record);

}  // namespace velmoran
