#pragma once

// Scene fixtures for tests: well-formed scenes, generated or with chosen names, their file
// bytes and the bytes of one record's chunk.

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "scene/records.h"

namespace velmoran::testing {

// Record names of a fixture scene, as UTF-8 text (stored in the name code page with a NUL).
struct SceneNames {
    std::vector<std::string> objects;
    std::vector<std::string> definitions;
    std::vector<std::string> initScripts;
    std::vector<std::string> uvScrollings;
    bool uvSection = true;
};

// A well-formed scene with exactly these names (other fields from the generator).
SceneDocument MakeScene(const SceneNames& names, uint64_t seed = 7);
// A generated scene with the given numbers of records.
SceneDocument MakeScene(size_t objects, size_t definitions, size_t initScripts, size_t uvScrollings,
                        uint64_t seed = 7);
// The file bytes of a generated scene of the generator's default size.
std::string SampleBytes(uint64_t seed = 7);

// Gives `name` (UTF-8) to a record of any kind, keeping its count field and size in step.
template <typename Record>
void SetName(Record& record, const std::string& name);

// The bytes of a saved scene and of one record's chunk.
std::string SceneFileBytes(const SceneDocument& document);
std::string ChunkBytes(const SceneDocument& document, Category category, size_t index);

// What the list shows for a category of `document`, in order, as UTF-8: read in `page`, or in
// the system's code page.
std::vector<std::string> ExpectedNames(const SceneDocument& document, Category category,
                                       NameCodePage page);
std::vector<std::string> ExpectedNames(const SceneDocument& document, Category category);

}  // namespace velmoran::testing
