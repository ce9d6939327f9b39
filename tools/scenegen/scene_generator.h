#pragma once

// A deterministic generator of well-formed scenes: the sample scene, test fixtures and the
// large scenes of the benchmarks all come from here. Every record holds the invariants a
// scene file needs (sizes and counts match), section sizes come out right when saved, and
// rootSize is the length of the saved file.

#include <cstdint>

#include "scene/records.h"

namespace velmoran {

struct GeneratorOptions {
    uint64_t seed = 1;
    size_t objects = 24;
    size_t definitions = 16;
    size_t uvScrollings = 6;
    size_t initScripts = 8;
    bool uvScrollingSection = true;  // write the section (possibly empty)
    size_t maxTail = 48;             // tails and data are 0..maxTail bytes long
    // Put the tags that end object and definition chunks inside tails too, away from the
    // chunk's end, where a reader must take them as data.
    bool boundaryTagsInTails = true;
};

SceneDocument GenerateScene(const GeneratorOptions& options);

// Sets rootSize to the length the document has when saved.
void FixRootSize(SceneDocument& document);

}  // namespace velmoran
