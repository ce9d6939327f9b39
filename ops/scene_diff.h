#pragma once

// Comparing two scenes record by record, reading them as streams: one chunk at a time plus 16
// bytes per record (a hash of its chunk and its offset), and a few bytes more per record of
// one category while that category is matched.
//
// Records of a category are matched by the bytes of their chunks as a save writes them: each
// record of A, in index order, takes the first record of B not yet taken with the same bytes.
// Records whose hashes agree are compared byte for byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

class SceneKeyCollector;

// One scene as the comparison holds it: its header and 16 bytes per record, collected by
// walking the scene once.
class SceneKeys {
  public:
    // Walks the scene in `file`; throws as opening it does.
    explicit SceneKeys(File& file);
    // The same, with room taken at once for about `expected` records of each category (by
    // Category), so that the keys are not moved as they grow.
    SceneKeys(File& file, const std::array<size_t, 4>& expected);
    // The same for scene B of a comparison with `a`, collected from `a_file`: each chunk is
    // compared at once with the one of A that follows the last one found equal (or with one a
    // little way on), so that scenes that mostly agree are not read a second time, even where
    // records were added or removed.
    SceneKeys(File& file, File& a_file, const SceneKeys& a);
    ~SceneKeys();
    SceneKeys(const SceneKeys&) = delete;
    SceneKeys& operator=(const SceneKeys&) = delete;

    // What was collected, for the other comparisons of ops/ (ops/record_pairing.h).
    SceneKeyCollector& collected() { return *keys_; }

  private:
    friend void DiffScenes(File&, SceneKeys&, File&, SceneKeys&, SceneDiffVisitor&);
    std::unique_ptr<SceneKeyCollector> keys_;
};

// Compares the scene in `a` with the one in `b`, whose keys were collected from these files,
// which are read again for what the keys do not tell; the keys are used up.
void DiffScenes(File& a, SceneKeys& a_keys, File& b, SceneKeys& b_keys, SceneDiffVisitor& visitor);

// The records of `category` in `document` that the scene in `other` does not hold byte for
// byte, matched as DiffScenes matches them; ascending. `other` is read into memory whole, as
// an open reads a scene; throws as opening it does.
std::vector<size_t> RecordsNotIn(const SceneDocument& document, Category category, File& other);

}  // namespace velmoran
