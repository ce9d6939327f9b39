#pragma once

#include <functional>
#include <string>

#include "platform/env.h"
#include "scene/records.h"

namespace velmoran {

// Called with 25, 50, 75 and 100 as reading passes the objects, the definitions, the
// UV-scrolling section and the init scripts.
using ProgressCallback = std::function<void(int percent)>;

// Reads a whole scene from `file`, starting at offset 0, and returns it; throws
// velmoran::Error on failure. Nothing of a failed read escapes.
//
// An object or definition chunk ends only where a boundary tag stands exactly at its start
// plus its `size` (0x4010 or 0xAE20 after an object; 0xAE21, 0xAE50 or 0xAE02 after a
// definition); anywhere else a tag value is tail data. Counts of zero or less mean empty
// strings; a count larger than the bytes left fails with "Read beyond end of file" before
// anything is allocated; a negative dataLength fails with "Range check error". In the
// init-scripts section any tag but 0xAE51 fails with "Unknown chunk tag 0x%04X at offset %u".
SceneDocument ReadScene(File& file, const ProgressCallback& progress = {});

// The same from bytes in memory.
SceneDocument ReadSceneFromBytes(std::string bytes);

}  // namespace velmoran
