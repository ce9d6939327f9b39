#pragma once

// Checking a scene file without building its document.

#include <string>
#include <vector>

#include "platform/env.h"

namespace velmoran {

// Walks the scene in `file` once and returns one line per inconsistency: rootSize against
// the file's length, each UV-scrolling and init-script record's size against its chunk's
// length, each section size in the file against the sum of its chunks, and whether a save
// would give back the same bytes (what a save would write is compared with the file's bytes
// as the walk passes them). Empty when all agrees. Throws as opening the scene does.
std::vector<std::string> CheckSceneFile(File& file);

}  // namespace velmoran
