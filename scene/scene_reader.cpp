#include "scene/scene_reader.h"

#include <cstdio>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/error.h"
#include "scene/chunks.h"

namespace velmoran {
namespace {

class SceneWalker {
  public:
    SceneWalker(ByteWindow& in, SceneVisitor& visitor) : in_(in), visitor_(visitor) {}

    void Walk() {
        ReadHeader();

        Framing(Section::kObjects);  // not looked at
        standobj object;
        while (NextTagIs(kObjectTag)) {
            uint64_t start = position_;
            position_ = ReadChunk(in_, start, object, TailEnd::kAtBoundaryTag);
            visitor_.OnObject(object, start, Chunk(start));
        }
        visitor_.OnSectionEnd(Section::kObjects, position_);

        Framing(Section::kDefinitions);  // not looked at
        definition def;
        while (NextTagIs(kDefinitionTag)) {
            uint64_t start = position_;
            position_ = ReadChunk(in_, start, def, TailEnd::kAtBoundaryTag);
            visitor_.OnDefinition(def, start, Chunk(start));
        }
        visitor_.OnSectionEnd(Section::kDefinitions, position_);

        // The one optional section, recognised by its tag.
        if (NextTagIs(kUvScrollingSectionTag)) {
            Framing(Section::kUvScrollings);
            UVScrolling uv;
            while (NextTagIs(kUvScrollingTag)) {
                uint64_t start = position_;
                position_ = ReadChunk(in_, start, uv);
                visitor_.OnUvScrolling(uv, start, Chunk(start));
            }
            visitor_.OnSectionEnd(Section::kUvScrollings, position_);
        }

        Framing(Section::kInitScripts);  // not looked at
        initscript script;
        while (position_ < in_.size()) {
            uint64_t start = position_;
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
    void ReadHeader() {
        scene2params h;
        h.rootTag = in_.U16(0);
        h.rootSize = in_.U32(2);
        h.titleTag = in_.U16(6);
        h.titleSize = in_.I32(8);
        uint64_t title_length = CountedBytes(h.titleSize, scene2params::kTitleCountBias);
        in_.Require(12, title_length);
        uint64_t length = scene2params::kFixedLength + title_length;
        in_.Require(0, length);
        const char* base = in_.At(0, length);
        const auto* p = reinterpret_cast<const uint8_t*>(base) + 12 + title_length;
        h.blockATag = LoadU16(p);
        p += 2;
        for (auto& v : h.blockA) {
            v = LoadU32(p);
            p += 4;
        }
        h.blockBTag = LoadU16(p);
        p += 2;
        for (auto& v : h.blockB) {
            v = LoadU32(p);
            p += 4;
        }
        for (auto& s : h.settings) {
            s.tag = LoadU16(p);
            s.lead = LoadU32(p + 2);
            s.value = LoadU32(p + 6);
            p += 10;
        }
        h.trailer = LoadU32(p);
        h.title = std::string_view(base + 12, static_cast<size_t>(title_length));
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

// Counts the records, so that the collections are allocated once at their final size.
class RecordCounter : public SceneVisitor {
  public:
    void OnObject(const standobj&, uint64_t, std::string_view) override { ++objects; }
    void OnDefinition(const definition&, uint64_t, std::string_view) override { ++definitions; }
    void OnUvScrolling(const UVScrolling&, uint64_t, std::string_view) override { ++uvScrollings; }
    void OnInitScript(const initscript&, uint64_t, std::string_view) override { ++initScripts; }

    size_t objects = 0, definitions = 0, uvScrollings = 0, initScripts = 0;
};

// Fills a document whose snapshot the walked window looks into.
class DocumentBuilder : public SceneVisitor {
  public:
    DocumentBuilder(SceneDocument& document, const ProgressCallback& progress)
        : document_(document), progress_(progress) {}

    void OnHeader(const scene2params& header, std::string_view) override {
        document_.sceneHeader = header;
    }
    void OnSectionStart(Section section, uint64_t, std::string_view) override {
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
    void OnObject(const standobj& r, uint64_t, std::string_view) override {
        document_.objects.push_back(r);
    }
    void OnDefinition(const definition& r, uint64_t, std::string_view) override {
        document_.definitions.push_back(r);
    }
    void OnUvScrolling(const UVScrolling& r, uint64_t, std::string_view) override {
        document_.uvScrollings.push_back(r);
    }
    void OnInitScript(const initscript& r, uint64_t, std::string_view) override {
        document_.initScripts.push_back(r);
    }

  private:
    void Report(int percent) {
        if (progress_)
            progress_(percent);
    }

    SceneDocument& document_;
    const ProgressCallback& progress_;
};

SceneDocument BuildDocument(std::shared_ptr<ByteStore> store, const ProgressCallback& progress) {
    ByteWindow in(store->snapshot());
    RecordCounter counter;
    WalkScene(in, counter);

    SceneDocument document;
    document.store = std::move(store);
    document.objects.reserve(counter.objects);
    document.definitions.reserve(counter.definitions);
    document.uvScrollings.reserve(counter.uvScrollings);
    document.initScripts.reserve(counter.initScripts);
    DocumentBuilder builder(document, progress);
    WalkScene(in, builder);
    return document;
}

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
    auto store = std::make_shared<ByteStore>();
    char* bytes = store->NewSnapshot(static_cast<size_t>(size));
    file.Seek(0);
    if (size != 0)
        file.Read(bytes, static_cast<size_t>(size));
    return BuildDocument(std::move(store), progress);
}

SceneDocument ReadSceneFromBytes(std::string_view bytes) {
    auto store = std::make_shared<ByteStore>();
    char* copy = store->NewSnapshot(bytes.size());
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    return BuildDocument(std::move(store), {});
}

}  // namespace velmoran
