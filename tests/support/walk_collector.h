#pragma once

// A visitor for tests and fuzzing that copies what a walk of a scene hands over into a
// document of its own, and checks that every piece handed over is the file's bytes at the
// offset given with it.

#include <string_view>

#include "scene/scene_reader.h"

namespace velmoran::testing {

// Copies what a walk hands over into a document of its own, and checks that each chunk's
// bytes are the file's bytes at the chunk's offset.
class WalkCollector final : public SceneVisitor {
  public:
    explicit WalkCollector(std::string_view file) : file_(file) {}

    void OnHeader(const scene2params& header, std::string_view bytes) override {
        document.sceneHeader = header;
        document.sceneHeader.title = document.Keep(header.title);
        Same(0, bytes);
    }
    void OnSectionStart(Section section, uint64_t offset, std::string_view framing) override {
        if (section == Section::kUvScrollings)
            document.hadUvScrollingSection = true;
        Same(offset, framing);
    }
    void OnObject(const standobj& r, uint64_t offset, std::string_view chunk) override {
        standobj copy = r;
        copy.name = document.Keep(r.name);
        copy.tail = document.Keep(r.tail);
        document.objects.push_back(copy);
        Same(offset, chunk);
    }
    void OnDefinition(const definition& r, uint64_t offset, std::string_view chunk) override {
        definition copy = r;
        copy.name = document.Keep(r.name);
        copy.tail = document.Keep(r.tail);
        document.definitions.push_back(copy);
        Same(offset, chunk);
    }
    void OnUvScrolling(const UVScrolling& r, uint64_t offset, std::string_view chunk) override {
        UVScrolling copy = r;
        copy.name = document.Keep(r.name);
        document.uvScrollings.push_back(copy);
        Same(offset, chunk);
    }
    void OnInitScript(const initscript& r, uint64_t offset, std::string_view chunk) override {
        initscript copy = r;
        copy.name = document.Keep(r.name);
        copy.data = document.Keep(r.data);
        document.initScripts.push_back(copy);
        Same(offset, chunk);
    }

    SceneDocument document;
    bool sameBytes = true;

  private:
    void Same(uint64_t offset, std::string_view bytes) {
        sameBytes = sameBytes && file_.substr(static_cast<size_t>(offset), bytes.size()) == bytes;
    }
    std::string_view file_;
};

}  // namespace velmoran::testing
