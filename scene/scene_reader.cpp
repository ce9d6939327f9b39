// Walking a scene's bytes in file order, and the document built from that walk.

#include "scene/scene_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/chunks.h"

namespace velmoran {
namespace {

// The field at `p`; moves `p` past it.
uint16_t NextU16(const uint8_t*& p) {
    uint16_t value = LoadU16(p);
    p += sizeof value;
    return value;
}
uint32_t NextU32(const uint8_t*& p) {
    uint32_t value = LoadU32(p);
    p += sizeof value;
    return value;
}

class SceneWalker {
  public:
    SceneWalker(ByteWindow& in, SceneVisitor& visitor) : in_(in), visitor_(visitor) {}

    void Walk() {
        ReadHeader();
        TaggedSection(Section::kObjects, kObjectTag, &SceneVisitor::OnObject);
        TaggedSection(Section::kDefinitions, kDefinitionTag, &SceneVisitor::OnDefinition);
        // The one optional section, recognised by its tag.
        if (NextTagIs(kUvScrollingSectionTag))
            TaggedSection(Section::kUvScrollings, kUvScrollingTag, &SceneVisitor::OnUvScrolling);

        Framing(Section::kInitScripts);  // not looked at
        initscript script;
        while (position_ < in_.size()) {
            uint64_t start = Start();
            uint16_t tag = in_.U16(start);
            if (tag != kInitScriptTag) {
                char message[80];
                std::snprintf(message, sizeof message, "Unknown chunk tag 0x%04X at offset %llu",
                              static_cast<unsigned>(tag), static_cast<unsigned long long>(start));
                throw Error(message);
            }
            position_ = ReadChunk(in_, start, script);
            visitor_.OnInitScript(script, start, Chunk(start));
        }
        visitor_.OnSectionEnd(Section::kInitScripts, position_);
    }

  private:
    // A section whose chunks go on while the next tag is `chunk_tag`: its framing (not looked
    // at), then each chunk, handed to the visitor through `hand`.
    template <typename Record>
    void TaggedSection(Section section, uint16_t chunk_tag,
                       void (SceneVisitor::*hand)(const Record&, uint64_t, std::string_view)) {
        Framing(section);
        Record record;
        while (NextTagIs(chunk_tag)) {
            uint64_t start = Start();
            position_ = ReadChunkAt(start, record);
            (visitor_.*hand)(record, start, Chunk(start));
        }
        visitor_.OnSectionEnd(section, position_);
    }

    // Objects and definitions end where their size says, before a boundary tag.
    uint64_t ReadChunkAt(uint64_t start, standobj& r) {
        return ReadChunk(in_, start, r, TailEnd::kAtBoundaryTag);
    }
    uint64_t ReadChunkAt(uint64_t start, definition& r) {
        return ReadChunk(in_, start, r, TailEnd::kAtBoundaryTag);
    }
    uint64_t ReadChunkAt(uint64_t start, UVScrolling& r) { return ReadChunk(in_, start, r); }

    void ReadHeader() {
        scene2params h;
        h.rootTag = in_.U16(0);
        h.rootSize = in_.U32(kTagSize);
        h.titleTag = in_.U16(scene2params::kTitleTagOffset);
        h.titleSize = in_.I32(scene2params::kTitleSizeOffset);
        uint64_t title_length = CountedBytes(h.titleSize, scene2params::kTitleCountBias);
        in_.Require(scene2params::kTitleOffset, title_length);
        uint64_t length = scene2params::kFixedLength + title_length;
        in_.Require(0, length);
        const char* base = in_.At(0, length);
        // The fields after the title, one after another.
        const auto* p =
            reinterpret_cast<const uint8_t*>(base) + scene2params::kTitleOffset + title_length;
        h.blockATag = NextU16(p);
        for (auto& v : h.blockA)
            v = NextU32(p);
        h.blockBTag = NextU16(p);
        for (auto& v : h.blockB)
            v = NextU32(p);
        for (auto& s : h.settings) {
            s.tag = NextU16(p);
            s.lead = NextU32(p);
            s.value = NextU32(p);
        }
        h.trailer = NextU32(p);
        h.title =
            std::string_view(base + scene2params::kTitleOffset, static_cast<size_t>(title_length));
        position_ = length;
        visitor_.OnHeader(h, std::string_view(base, static_cast<size_t>(length)));
    }

    // Hands over the framing at the position, without looking at it, and steps past it.
    void Framing(Section section) {
        uint64_t held = in_.Has(position_, kFramingSize)
                            ? kFramingSize
                            : (position_ < in_.size() ? in_.size() - position_ : 0);
        std::string_view framing;
        if (held != 0)
            framing = std::string_view(in_.At(position_, held), static_cast<size_t>(held));
        visitor_.OnSectionStart(section, position_, framing);
        position_ += kFramingSize;
    }

    // The position, as the start of a chunk.
    uint64_t Start() {
        in_.KeepFrom(position_);
        return position_;
    }

    // True when the u16 at the position is `tag`; fails at the end of the file.
    bool NextTagIs(uint16_t tag) { return in_.U16(position_) == tag; }

    // The bytes of the chunk from `start` to the position, which the window holds.
    std::string_view Chunk(uint64_t start) {
        return {in_.At(start, position_ - start), static_cast<size_t>(position_ - start)};
    }

    ByteWindow& in_;
    SceneVisitor& visitor_;
    uint64_t position_ = 0;
};

// Fills a document whose snapshot the walked window looks into.
class DocumentBuilder : public SceneVisitor {
  public:
    DocumentBuilder(SceneDocument& document, uint64_t file_size, const ProgressCallback& progress)
        : document_(document), file_size_(file_size), progress_(progress) {}

    void OnHeader(const scene2params& header, std::string_view) override {
        document_.sceneHeader = header;
    }
    void OnSectionStart(Section section, uint64_t offset, std::string_view) override {
        section_start_ = offset;
        if (section == Section::kUvScrollings)
            document_.hadUvScrollingSection = true;
        if (section == Section::kInitScripts)
            Report(75);
    }
    void OnSectionEnd(Section section, uint64_t) override {
        if (section == Section::kObjects)
            Report(25);
        if (section == Section::kDefinitions)
            Report(50);
        if (section == Section::kInitScripts)
            Report(100);
    }
    void OnObject(const standobj& r, uint64_t offset, std::string_view) override {
        Append(document_.objects, r, offset);
    }
    void OnDefinition(const definition& r, uint64_t offset, std::string_view) override {
        Append(document_.definitions, r, offset);
    }
    void OnUvScrolling(const UVScrolling& r, uint64_t offset, std::string_view) override {
        Append(document_.uvScrollings, r, offset);
    }
    void OnInitScript(const initscript& r, uint64_t offset, std::string_view) override {
        Append(document_.initScripts, r, offset);
    }

  private:
    // A full collection grows to what the rest of the file would hold at the density seen so
    // far in its section (never more than the rest could hold), so that it is seldom moved
    // and, as reserved memory is touched only where records are put, costs about its final
    // size (the margin costs address space only).
    template <typename Record>
    void Append(std::vector<Record>& records, const Record& record, uint64_t offset) {
        if (records.size() == records.capacity()) {
            uint64_t held = records.size();
            uint64_t room = held + (file_size_ - offset) / Record::kFixedLength + 1;
            uint64_t expected = held * (file_size_ - section_start_) /
                                std::max<uint64_t>(offset - section_start_, 1);
            expected += expected / 8 + 16;  // a margin, since a move costs the whole collection
            expected = std::max(expected, held + held / 2 + 16);
            records.reserve(static_cast<size_t>(std::min(expected, room)));
        }
        records.push_back(record);
        records.back().offset.set(offset);
    }

    void Report(int percent) {
        if (progress_)
            progress_(percent);
    }

    SceneDocument& document_;
    uint64_t file_size_;
    uint64_t section_start_ = 0;
    const ProgressCallback& progress_;
};

}  // namespace

void WalkScene(ByteWindow& in, SceneVisitor& visitor) {
    SceneWalker(in, visitor).Walk();
}

void WalkSceneFile(File& file, SceneVisitor& visitor) {
    ByteWindow in(file);
    WalkScene(in, visitor);
}

SceneDocument ReadScene(File& file, const ProgressCallback& progress) {
    uint64_t size = file.Size();
    if (size > SIZE_MAX)
        throw Error(kOutOfMemory);
    SceneDocument document;
    ByteWindow in(file, document.store->NewSnapshot(static_cast<size_t>(size)));
    DocumentBuilder builder(document, size, progress);
    WalkScene(in, builder);
    return document;
}

SceneDocument ReadSceneFromBytes(std::string_view bytes) {
    MemoryFile file{std::string(bytes)};
    return ReadScene(file);
}

}  // namespace velmoran
