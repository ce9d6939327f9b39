#pragma once

// Exchange files (".dnc"): exactly one record chunk, from offset 0 to the end of the file,
// with nothing before or after it. The first u16 (the chunk's tag) tells the kind.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "scene/records.h"

namespace velmoran {

// Writes record `index` of `category` as exactly its chunk into a new file at `path`; an
// existing file there is replaced. The index must lie inside the collection.
void ExportRecord(Env& env, const std::string& path, const SceneDocument& document,
                  Category category, size_t index);

// Reads the exchange file at `path` (read-only) and appends its record at the end of its
// collection, raising rootSize by the file's whole length. Returns the record's category, or
// nothing when the first u16 names no record kind (then nothing changes). A failed read
// appends nothing; the file is closed on every path.
//
// An object or definition takes every byte after its name up to the end of the file as its
// tail (an empty tail when the file ends right after the name); a UV-scrolling or init-script
// record ends after its name or data, and later bytes are not read.
std::optional<Category> ImportDncFile(Env& env, const std::string& path, SceneDocument& document);

// The same on bytes in memory, for tests and fuzzing; rootSize grows by bytes.size().
std::optional<Category> ImportDncBytes(std::string_view bytes, SceneDocument& document);

// The chunk of record `index` of `category` as a save writes it into a section and an export
// into an exchange file. The index must lie inside the collection.
std::string RecordChunk(const SceneDocument& document, Category category, size_t index);

// Imports the exchange-file bytes of `chunks` in order, as ImportDncBytes does each; all of
// them or none: on an error nothing of the document changes and the error is thrown (the
// bytes kept for the records stay in its store until the document goes). Returns how many
// were appended; bytes whose first u16 names no record kind are passed over.
size_t ImportChunks(const std::vector<std::string_view>& chunks, SceneDocument& document);

// Appends records `indexes` of `category` of `source`, in ascending index order, to `target`:
// the same as exporting each and importing them all at once (ImportChunks). `source` may be
// `target` itself. The indexes must be inside the category, each once (CheckRecordIndexes).
void CopyRecords(const SceneDocument& source, Category category, std::vector<size_t> indexes,
                 SceneDocument& target);

}  // namespace velmoran
