#pragma once

// Comparing two scenes record by record, reading them as streams: one chunk at a time plus 16
// bytes per record (a hash of its chunk and its offset), and a few bytes more per record of
// one category while that category is matched.
//
// Records of a category are matched by the bytes of their chunks as a save writes them: each
// record of A, in index order, takes the first record of B not yet taken with the same bytes.
// Records whose hashes agree are compared byte for byte.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "scene/records.h"

namespace velmoran {

// What DiffScenes finds, in the order it is to be shown. Names are the stored name bytes.
class SceneDiffVisitor {
  public:
    virtual ~SceneDiffVisitor() = default;
    // A header field other than rootSize and the draw distance differs.
    virtual void OnHeaderDiffers() {}
    // The draw distances differ (their float bits).
    virtual void OnDrawDistanceDiffers(float a, float b) = 0;
    // Then for each category in the order objects, definitions, init scripts, other: the
    // records left over after matching, those of A in index order (`changed` when a record of
    // B of the same name, the bytes before the first NUL, is paired with it: the k-th left
    // over of a name in A with the k-th of that name in B), then the unpaired ones of B in
    // index order; last, whether the matched records of B, read in the order of their partners
    // in A, do not rise.
    virtual void OnChanged(Category, size_t a_index, size_t b_index, std::string_view name) = 0;
    virtual void OnRemoved(Category, size_t a_index, std::string_view name) = 0;
    virtual void OnAdded(Category, size_t b_index, std::string_view name) = 0;
    virtual void OnReordered(Category) = 0;
};

// Compares the scene in `a` with the one in `b`. Both are read whole (walked) before the
// visitor hears anything, so that a scene that cannot be read throws first, as opening it
// does.
void DiffScenes(File& a, File& b, SceneDiffVisitor& visitor);

// The records of `category` in `document` that the scene in `other` does not hold byte for
// byte, matched as DiffScenes matches them; ascending. Throws as opening `other` does.
std::vector<size_t> RecordsNotIn(const SceneDocument& document, Category category, File& other);

}  // namespace velmoran
