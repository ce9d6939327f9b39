#pragma once

// Exchange files (".dnc"): exactly one record chunk, from offset 0 to the end of the file,
// with nothing before or after it. The first u16 (the chunk's tag) tells the kind.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "scene/file_io.h"
#include "scene/file_lock.h"
#include "scene/records.h"

namespace velmoran {

// Writes record `index` of `category` as exactly its chunk into the file at `path`, whole or
// not at all (WriteFileWhole, flushed): a file there, or the one a link there leads to, is
// replaced, under its exclusive lock (waited for; `notice` hears of a long wait); a folder,
// a pipe or a device is refused. The index must lie inside the collection.
void ExportRecord(Env& env, const std::string& path, const SceneDocument& document,
                  Category category, size_t index, const LockWaitNotice& notice = {});

// The error of a file whose first two bytes name no record kind (code kWrongKindOfFile).
inline constexpr const char* kNotExchangeFileText = "Not an exchange file";
// The most bytes an exchange file may have: a scene counts its length in 32 bits.
inline constexpr uint64_t kMaxExchangeFileSize = 0xFFFFFFFFu;

// Reads the exchange file at `path` (read-only) and appends its record at the end of its
// collection, raising rootSize by the file's whole length; returns the record's category. A
// file whose first u16 names no record kind fails with kNotExchangeFileText, and one longer
// than kMaxExchangeFileSize is refused, both before the rest is read. The file is read
// straight into the document's store (a peak of its size), `progress` hearing each new
// percent of a large one. A failed read appends nothing; the file is closed on every path.
//
// An object or definition takes every byte after its name up to the end of the file as its
// tail (an empty tail when the file ends right after the name); a UV-scrolling or init-script
// record ends after its name or data, and later bytes are not read.
Category ImportDncFile(Env& env, const std::string& path, SceneDocument& document,
                       const ProgressCallback& progress = {});

// The kind and the length of an exchange file, checked before the rest is read, so that a
// huge file of another kind costs nothing: throws kNotExchangeFileText when the first u16
// names no record kind (an error of the read when there are not two bytes), and the "Too
// large" error past kMaxExchangeFileSize; returns the file's length. The file is read from
// its position (its start, when just opened).
uint64_t CheckExchangeFileStart(File& file);
void CheckExchangeFileStart(Env& env, const std::string& path);

// Throws, before any file is read, when importing the exchange files at `paths` would make
// the scene longer than a scene file can be (CheckSceneLength), by the files' lengths now; a
// file that cannot be looked at, or is longer than an exchange file can be, is left to the
// import to report. Counts every record once:
// called once for a whole import.
void CheckImportFits(Env& env, const std::vector<std::string>& paths,
                     const SceneDocument& document);

// The same on bytes in memory, for tests and fuzzing; rootSize grows by bytes.size().
Category ImportDncBytes(std::string_view bytes, SceneDocument& document);

// The chunk of record `index` of `category` as a save writes it into a section and an export
// into an exchange file. The index must lie inside the collection.
std::string RecordChunk(const SceneDocument& document, Category category, size_t index);

// Imports the exchange-file bytes of `chunks` in order, as ImportDncBytes does each; all of
// them or none, and none when the scene would grow past what a scene file holds
// (CheckSceneFits, before anything changes): on an error nothing of the document changes and the
// error is thrown (the bytes kept for the records stay in its store until the document goes).
// Returns how many were appended, all of `chunks`; bytes whose first u16 names no record kind fail
// with "Not an exchange file".
size_t ImportChunks(const std::vector<std::string_view>& chunks, SceneDocument& document);

// The chunks of records `indexes` of `category`, in that order, appended back to back to
// `bytes`, and each one's length to `lengths`: what RecordChunk gives for each, made through one
// writer into memory taken once. The indexes must be inside the collection.
void AppendRecordChunks(const SceneDocument& document, Category category,
                        const std::vector<size_t>& indexes, std::string& bytes,
                        std::vector<uint64_t>& lengths);
// The chunks that AppendRecordChunks put back to back in `bytes`, `lengths` long, as views
// into it.
std::vector<std::string_view> SplitChunks(std::string_view bytes,
                                          const std::vector<uint64_t>& lengths);

// Appends records `indexes` of `category` of `source`, in ascending index order, to `target`:
// the same as exporting each and importing them all at once (ImportChunks). `source` may be
// `target` itself. The indexes must be inside the category, each once (CheckRecordIndexes).
void CopyRecords(const SceneDocument& source, Category category, std::vector<size_t> indexes,
                 SceneDocument& target);

}  // namespace velmoran
