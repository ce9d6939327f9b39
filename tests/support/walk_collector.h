#pragma once

// A visitor for tests and fuzzing that copies what a walk of a scene hands over into a
// document of its own, and checks that every piece handed over is the file's bytes at the
// offset given with it.

#include <initializer_list>
#include <string_view>
#include <vector>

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
        Collect(document.objects, r, {&standobj::name, &standobj::tail}, offset, chunk);
    }
    void OnDefinition(const definition& r, uint64_t offset, std::string_view chunk) override {
        Collect(document.definitions, r, {&definition::name, &definition::tail}, offset, chunk);
    }
    void OnUvScrolling(const UVScrolling& r, uint64_t offset, std::string_view chunk) override {
        Collect(document.uvScrollings, r, {&UVScrolling::name}, offset, chunk);
    }
    void OnInitScript(const initscript& r, uint64_t offset, std::string_view chunk) override {
        Collect(document.initScripts, r, {&initscript::name, &initscript::data}, offset, chunk);
    }

    SceneDocument document;
    bool sameBytes = true;

  private:
    // Appends a copy of `r` whose byte strings the document keeps.
    template <typename Record>
    void Collect(std::vector<Record>& records, Record r,
                 std::initializer_list<Bytes Record::*> bytes, uint64_t offset,
                 std::string_view chunk) {
        for (Bytes Record::*field : bytes)
            r.*field = document.Keep(r.*field);
        records.push_back(r);
        Same(offset, chunk);
    }
    void Same(uint64_t offset, std::string_view bytes) {
        sameBytes = sameBytes && file_.substr(static_cast<size_t>(offset), bytes.size()) == bytes;
    }
    std::string_view file_;
};

}  // namespace velmoran::testing
