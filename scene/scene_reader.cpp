#include "scene/scene_reader.h"

#include <cstdio>
#include <initializer_list>

#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/chunks.h"
#include "scene/file_io.h"

namespace velmoran {
namespace {

class SceneReader {
  public:
    explicit SceneReader(File& file) : in_(file) {}

    SceneDocument Read(const ProgressCallback& progress) {
        SceneDocument document;
        in_.Seek(0);
        ReadHeader(document.sceneHeader);

        in_.Skip(kFramingSize);  // objects section framing, not looked at
        standobj object;
        while (ReadStandObj(object))
            document.objects.push_back(std::move(object));
        Report(progress, 25);

        in_.Skip(kFramingSize);  // definitions section framing, not looked at
        definition def;
        while (ReadDefinition(def))
            document.definitions.push_back(std::move(def));
        Report(progress, 50);

        // The one optional section, recognised by its tag.
        if (in_.ReadU16() == kUvScrollingSectionTag) {
            document.hadUvScrollingSection = true;
            in_.Skip(4);  // section size
            UVScrolling uv;
            while (ReadUVScrolling(uv))
                document.uvScrollings.push_back(std::move(uv));
        } else {
            in_.Back(2);
        }
        Report(progress, 75);

        in_.Skip(kFramingSize);  // init-scripts section framing, not looked at
        initscript script;
        while (in_.position() < in_.size()) {
            ReadInitScript(script);
            document.initScripts.push_back(std::move(script));
        }
        Report(progress, 100);
        return document;
    }

  private:
    static void Report(const ProgressCallback& progress, int percent) {
        if (progress)
            progress(percent);
    }

    void ReadHeader(scene2params& h) {
        h.rootTag = in_.ReadU16();
        h.rootSize = in_.ReadU32();
        h.titleTag = in_.ReadU16();
        h.titleSize = in_.ReadI32();
        in_.ReadBytes(h.title, CountedBytes(h.titleSize, kFramingSize));
        h.blockATag = in_.ReadU16();
        for (auto& v : h.blockA)
            v = in_.ReadU32();
        h.blockBTag = in_.ReadU16();
        for (auto& v : h.blockB)
            v = in_.ReadU32();
        for (auto& s : h.settings) {
            s.tag = in_.ReadU16();
            s.lead = in_.ReadU32();
            s.value = in_.ReadU32();
        }
        h.trailer = in_.ReadU32();
    }

    // True when the u16 at the position is `tag`; the position does not move.
    bool NextTagIs(uint16_t tag) {
        uint16_t found = in_.ReadU16();
        in_.Back(2);
        return found == tag;
    }

    // The tail runs from the position to chunkStart + size, and only when one of the
    // boundary tags stands there. Read byte by byte, a chunk that does not end that way would
    // take in the rest of the file and fail at its end.
    void ReadTail(uint64_t chunk_start, uint32_t size, std::initializer_list<uint16_t> boundaries,
                  Bytes& tail) {
        uint64_t end = chunk_start + size;
        uint16_t found = 0;
        bool at_boundary = false;
        if (end >= in_.position() && in_.PeekU16At(end, found)) {
            for (uint16_t b : boundaries)
                at_boundary = at_boundary || found == b;
        }
        if (!at_boundary)
            throw Error::Io(kReadBeyondEnd);
        in_.ReadBytes(tail, end - in_.position());
    }

    bool ReadStandObj(standobj& record) {
        if (!NextTagIs(kObjectTag))
            return false;
        uint64_t chunk_start = in_.position();
        ReadChunkHead(in_, record);
        ReadTail(chunk_start, record.size, {kObjectTag, kDefinitionsSectionTag}, record.tail);
        return true;
    }

    bool ReadDefinition(definition& record) {
        if (!NextTagIs(kDefinitionTag))
            return false;
        uint64_t chunk_start = in_.position();
        ReadChunkHead(in_, record);
        ReadTail(chunk_start, record.size,
                 {kDefinitionTag, kInitScriptsSectionTag, kUvScrollingSectionTag}, record.tail);
        return true;
    }

    bool ReadUVScrolling(UVScrolling& record) {
        if (!NextTagIs(kUvScrollingTag))
            return false;
        ReadChunk(in_, record);
        return true;
    }

    void ReadInitScript(initscript& record) {
        uint64_t chunk_start = in_.position();
        if (!NextTagIs(kInitScriptTag)) {
            uint16_t tag = in_.ReadU16();
            char message[80];
            std::snprintf(message, sizeof message, "Unknown chunk tag 0x%04X at offset %llu",
                          static_cast<unsigned>(tag), static_cast<unsigned long long>(chunk_start));
            throw Error(message);
        }
        ReadChunk(in_, record);
    }

    FileReader in_;
};

}  // namespace

SceneDocument ReadScene(File& file, const ProgressCallback& progress) {
    file.Seek(0);
    return SceneReader(file).Read(progress);
}

SceneDocument ReadSceneFromBytes(std::string bytes) {
    MemoryFile file(std::move(bytes));
    return ReadScene(file);
}

}  // namespace velmoran
