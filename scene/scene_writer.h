#pragma once

#include <cstdint>

#include "scene/file_io.h"
#include "scene/records.h"

namespace velmoran {

// The header block, field by field, as held (rootSize included).
void WriteHeader(FileWriter& file, const scene2params& header);

// The whole scene: the header, then each section's framing with its size summed afresh from
// ChunkContribution, then its chunks in collection order. The objects, definitions and
// init-scripts framings are always written, also for empty collections, so that the file can
// be read back; the UV-scrolling section is written when it has records or the file it was
// read from had one.
void WriteScene(FileWriter& file, const SceneDocument& document);

// The number of bytes WriteScene writes for `document`.
uint64_t SceneByteLength(const SceneDocument& document);

// A write buffer for the document: its whole length, up to FileWriter's default.
size_t WriteBufferSize(const SceneDocument& document);

// Section sizes as the save writes them: 6 plus the contributions, in 32 bits.
uint32_t ObjectsSectionSize(const SceneDocument& document);
uint32_t DefinitionsSectionSize(const SceneDocument& document);
uint32_t UvScrollingSectionSize(const SceneDocument& document);
uint32_t InitScriptsSectionSize(const SceneDocument& document);
bool WritesUvScrollingSection(const SceneDocument& document);

}  // namespace velmoran

namespace velmoran {

// The bytes WriteScene produces, in memory.
std::string SceneToBytes(const SceneDocument& document);

}  // namespace velmoran
