#pragma once

// The history's steps as the recovery journal holds them: every value a step keeps, with the
// bytes of its names and records, so that steps read back undo and redo exactly as those
// written did. Taken into the journal only when it needs them: the whole history when an undo
// or redo reaches a step made before the journal began, and a mod's merge (the records that
// came from the mod) when it is applied.

#include <string>
#include <string_view>

#include "editor/history.h"
#include "scene/records.h"

namespace velmoran {

// The history: its steps, what each counts against the limit, which are done and where the
// saved state is.
std::string EncodeHistory(const History& history);
// The history in `bytes` in place of the steps `history` holds; `document` must stand as the
// written history's done steps left it, and its store takes the names and records the steps
// keep. Throws Error when the bytes are no history or do not fit the document.
void DecodeHistory(std::string_view bytes, SceneDocument& document, History& history);

// A merge just done, as what it brought in: the records and header from the mod (those it
// replaced and deleted are in the scene it is done onto).
std::string EncodeMergeStep(const MergeStep& step);
// That merge done again onto `document`, which stands as it stood before the merge; the step
// returned is done. Throws Error when the bytes are no merge or do not fit the document.
MergeStep RedoEncodedMerge(std::string_view bytes, SceneDocument& document);

}  // namespace velmoran
