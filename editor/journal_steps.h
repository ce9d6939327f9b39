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
// keep. Each step is checked against the document as it stands when the step is undone or
// redone (indexes inside their collections, counts that agree with the lists and records,
// records whose counts agree with their bytes), the done ones undone down to the start and the
// undone ones redone up to the end. Throws Error when the bytes are no history or a step does not
// fit the document; the document is then as it stood (the names and records read stay in its
// store until it goes) and `history` as it was.
void DecodeHistory(std::string_view bytes, SceneDocument& document, History& history);

// A merge just done, as what it brought in: the records and header from the mod (those it
// replaced and deleted are in the scene it is done onto).
std::string EncodeMergeStep(const MergeStep& step);
// That merge done again onto `document`, which stands as it stood before the merge; the step
// returned is done. Throws Error when the bytes are no merge or do not fit the document (checked
// as DecodeHistory checks a step), and nothing of the document changes then.
MergeStep RedoEncodedMerge(std::string_view bytes, SceneDocument& document);

}  // namespace velmoran
