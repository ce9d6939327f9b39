#pragma once

// Reading scenes: a walk that hands each part of the file to a visitor, and the whole document.

#include <functional>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "scene/file_io.h"
#include "scene/records.h"

namespace velmoran {

enum class Section { kObjects, kDefinitions, kUvScrollings, kInitScripts };

// What WalkScene finds, handed over in file order. The byte views in the records and the
// `bytes` given with them look into the walker's window: they are valid during the call only
// (for as long as the bytes, when the window is over memory).
class SceneVisitor {
  public:
    virtual ~SceneVisitor() = default;

    // The header block; `bytes` is the whole block.
    virtual void OnHeader(const scene2params& /*header*/, std::string_view /*bytes*/) {}
    // A section's framing at `offset`: the 6 bytes of tag and size, fewer where the file ends
    // inside it (the init-scripts framing may be cut short). The UV-scrolling section only
    // when the file has one.
    virtual void OnSectionStart(Section, uint64_t /*offset*/, std::string_view /*framing*/) {}
    // The offset where the section's last chunk ends.
    virtual void OnSectionEnd(Section, uint64_t /*end*/) {}
    // A record and its chunk's bytes, which start at `offset`.
    virtual void OnObject(const standobj&, uint64_t /*offset*/, std::string_view /*chunk*/) {}
    virtual void OnDefinition(const definition&, uint64_t, std::string_view) {}
    virtual void OnUvScrolling(const UVScrolling&, uint64_t, std::string_view) {}
    virtual void OnInitScript(const initscript&, uint64_t, std::string_view) {}
};

// A visitor that hears each record's chunk with its category only.
class ChunkVisitor : public SceneVisitor {
  public:
    virtual void OnChunk(Category category, uint64_t offset, std::string_view chunk) = 0;

    void OnObject(const standobj&, uint64_t offset, std::string_view chunk) override {
        OnChunk(Category::kObjects, offset, chunk);
    }
    void OnDefinition(const definition&, uint64_t offset, std::string_view chunk) override {
        OnChunk(Category::kDefinitions, offset, chunk);
    }
    void OnUvScrolling(const UVScrolling&, uint64_t offset, std::string_view chunk) override {
        OnChunk(Category::kOther, offset, chunk);
    }
    void OnInitScript(const initscript&, uint64_t offset, std::string_view chunk) override {
        OnChunk(Category::kInitScripts, offset, chunk);
    }
};

// Walks a scene from offset 0 to its end and hands what it finds to `visitor`; throws
// velmoran::Error where the scene cannot be read, having handed over what came before.
//
// An object or definition chunk ends only where a boundary tag stands exactly at its start
// plus its `size` (0x4010 or 0xAE20 after an object; 0xAE21, 0xAE50 or 0xAE02 after a
// definition); anywhere else a tag value is tail data. Counts of zero or less mean empty
// strings; a count larger than the bytes left fails with "Read beyond end of file" before
// anything is allocated; a negative dataLength fails with "Range check error". In the
// init-scripts section any tag but 0xAE51 fails with "Unknown chunk tag 0x%04X at offset %u".
void WalkScene(ByteWindow& in, SceneVisitor& visitor);

// Walks the scene file through one reused buffer (see ByteWindow), without holding it.
void WalkSceneFile(File& file, SceneVisitor& visitor);

// Reads a whole scene from `file`: its bytes in one piece into the document's snapshot, and
// records that look into it. Throws velmoran::Error on failure; nothing of a failed read
// escapes.
SceneDocument ReadScene(File& file, const ProgressCallback& progress = {});

// The same from bytes in memory (copied into the snapshot).
SceneDocument ReadSceneFromBytes(std::string_view bytes);

}  // namespace velmoran
