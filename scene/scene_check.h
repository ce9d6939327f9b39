#pragma once

#include <string>
#include <vector>

#include "scene/records.h"

namespace velmoran {

// Compares a document with the bytes of the file it was read from and returns one line per
// inconsistency: rootSize against the file's length, each UV-scrolling and init-script
// record's size against its chunk's length, each section size in the file against the sum
// of its chunks, and whether a save would give back the same bytes. Empty when all agrees.
std::vector<std::string> CheckScene(const SceneDocument& document, const std::string& file_bytes);

}  // namespace velmoran
