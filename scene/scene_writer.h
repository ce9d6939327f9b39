#pragma once

// Writing scenes: the whole file or its header, and the lengths a save gives.

#include <cstdint>
#include <string>
#include <vector>

#include "scene/file_io.h"
#include "scene/records.h"

namespace velmoran {

// The header block, field by field, as held (rootSize included).
void WriteHeader(FileWriter& file, const scene2params& header);

// The whole scene: the header, then each section's framing with its size summed afresh from
// the chunks, then its chunks in collection order. The objects, definitions and
// init-scripts framings are always written, also for empty collections, so that the file can
// be read back; the UV-scrolling section is written when it has records or the file it was
// read from had one.
void WriteScene(FileWriter& file, const SceneDocument& document);

// Notes in each record where WriteScene puts its chunk: for a document just saved.
void NoteChunkOffsets(SceneDocument& document);

// The number of bytes WriteScene writes for `document`.
uint64_t SceneByteLength(const SceneDocument& document);

// The most bytes a scene file can hold: rootSize and each section's size are 32 bits, and
// no record's chunk (whose size an object or a definition also keeps in 32 bits) is longer
// than the file, so a scene within this length has every size field right.
inline constexpr uint64_t kMaxSceneLength = 0xFFFFFFFFu;

// Throws, naming both lengths, when a scene of `length` bytes would pass kMaxSceneLength:
// "Too large for a scene: the result would be N bytes, more than 4294967295". Every
// operation that makes a scene longer calls it (or CheckSceneFits) before it changes
// anything, and every save before it writes anything.
void CheckSceneLength(uint64_t length);
// CheckSceneLength for `document` made longer by `added` bytes. Counts every record, so an
// operation calls it once, not once per record.
void CheckSceneFits(const SceneDocument& document, uint64_t added = 0);

// The header block's length in a file, its title included.
uint64_t HeaderLength(const scene2params& header);

// A section's whole length as a save writes it: its framing and its chunks, in 64 bits. Its
// size field holds the same in 32 bits.
template <typename Record>
uint64_t SectionLength(const std::vector<Record>& records);

// A write buffer for the document: its whole length, up to FileWriter's default.
size_t WriteBufferSize(const SceneDocument& document);

bool WritesUvScrollingSection(const SceneDocument& document);

// The bytes WriteScene produces, in memory.
std::string SceneToBytes(const SceneDocument& document);

}  // namespace velmoran
