#pragma once

// A second, deliberately plain scene reader, kept as a model to check the real one against.
//
// It walks the bytes the slow way the format was first read: one field at a time, every tail
// byte only after a two-byte look for a boundary tag, the position free to move past the end
// (only a read there fails), every byte string copied. ReadScene reads the file in one piece
// and jumps straight to a chunk's end; for every input both must give the same document or fail
// with the same error. The fuzz target for opening scenes and the hostile-file tests compare the
// two.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "scene/records.h"

namespace velmoran::reference {

class ModelReader {
  public:
    explicit ModelReader(std::string_view bytes) : bytes_(bytes) {}

    SceneDocument Read() {
        SceneDocument d;
        document_ = &d;
        ReadHeader(d.sceneHeader);

        position_ += 6;  // objects framing
        standobj object;
        while (ReadObject(object))
            d.objects.push_back(object);

        position_ += 6;  // definitions framing
        definition def;
        while (ReadDefinition(def))
            d.definitions.push_back(def);

        if (U16() == kUvScrollingSectionTag) {
            d.hadUvScrollingSection = true;
            position_ += 4;
            UVScrolling uv;
            while (ReadUvScrolling(uv))
                d.uvScrollings.push_back(uv);
        } else {
            position_ -= 2;
        }

        position_ += 6;  // init-scripts framing
        while (position_ < bytes_.size()) {
            initscript script;
            ReadInitScript(script);
            d.initScripts.push_back(script);
        }
        return d;
    }

  private:
    [[noreturn]] static void Beyond() { throw Error::Io(kReadBeyondEnd); }

    uint8_t U8() {
        if (position_ >= bytes_.size())
            Beyond();
        return static_cast<uint8_t>(bytes_[position_++]);
    }
    uint16_t U16() {
        uint16_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int shift = 0; shift < 32; shift += 8)
            v |= static_cast<uint32_t>(U8()) << shift;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }

    // `count - bias` bytes, none when that is zero or less; taken one byte at a time, but
    // the length is checked first so that a huge count allocates nothing.
    std::string Counted(int32_t count, int64_t bias) {
        int64_t n = static_cast<int64_t>(count) - bias;
        if (n <= 0)
            return {};
        if (bytes_.size() - std::min<uint64_t>(position_, bytes_.size()) <
            static_cast<uint64_t>(n)) {
            Beyond();
        }
        std::string out;
        for (int64_t i = 0; i < n; ++i)
            out.push_back(static_cast<char>(U8()));
        return out;
    }

    void ReadHeader(scene2params& h) {
        h.rootTag = U16();
        h.rootSize = U32();
        h.titleTag = U16();
        h.titleSize = I32();
        h.title = Keep(Counted(h.titleSize, 6));
        h.blockATag = U16();
        for (auto& v : h.blockA)
            v = U32();
        h.blockBTag = U16();
        for (auto& v : h.blockB)
            v = U32();
        for (auto& s : h.settings) {
            s.tag = U16();
            s.lead = U32();
            s.value = U32();
        }
        h.trailer = U32();
    }

    // Tail bytes up to a boundary tag standing exactly at chunk_start + size: before each
    // byte, look at the two bytes there. Without such a boundary the look runs into the end
    // of the file and fails.
    std::string Tail(uint64_t chunk_start, uint32_t size, uint16_t b1, uint16_t b2, uint16_t b3) {
        std::string tail;
        const uint64_t end = chunk_start + size;
        for (uint64_t pass = 0; pass < bytes_.size(); ++pass) {
            uint16_t tag = U16();
            if ((tag == b1 || tag == b2 || tag == b3) && position_ - 2 == end)
                break;
            position_ -= 2;
            tail.push_back(static_cast<char>(U8()));
        }
        position_ -= 2;  // back to the boundary tag
        return tail;
    }

    bool ReadObject(standobj& r) {
        if (U16() != kObjectTag) {
            position_ -= 2;
            return false;
        }
        uint64_t chunk_start = position_ - 2;
        position_ = chunk_start;
        r = standobj{};
        r.tag = U16();
        r.size = U32();
        uint16_t next = U16();
        position_ -= 2;
        if (next == kObjectSubChunkTag) {
            for (auto& b : r.subBlock)
                b = U8();
        }
        r.nameTag = U16();
        r.nameSize = I32();
        r.name = Keep(Counted(r.nameSize, 6));
        r.tail = Keep(
            Tail(chunk_start, r.size, kObjectTag, kDefinitionsSectionTag, kDefinitionsSectionTag));
        return true;
    }

    bool ReadDefinition(definition& r) {
        if (U16() != kDefinitionTag) {
            position_ -= 2;
            return false;
        }
        uint64_t chunk_start = position_ - 2;
        position_ = chunk_start;
        r = definition{};
        r.tag = U16();
        r.size = U32();
        r.nameTag = U16();
        r.nameSize = I32();
        r.name = Keep(Counted(r.nameSize, 6));
        r.tail = Keep(Tail(chunk_start, r.size, kDefinitionTag, kInitScriptsSectionTag,
                           kUvScrollingSectionTag));
        return true;
    }

    bool ReadUvScrolling(UVScrolling& r) {
        if (U16() != kUvScrollingTag) {
            position_ -= 2;
            return false;
        }
        position_ -= 2;
        r = UVScrolling{};
        r.tag = U16();
        r.size = U32();
        for (auto& b : r.params)
            b = U8();
        r.nameLength = I32();
        r.name = Keep(Counted(r.nameLength, 0));
        return true;
    }

    // Any tag but an init script's stops the open: the section runs to the end of the file.
    void ReadInitScript(initscript& r) {
        uint64_t at = position_;
        uint16_t tag = U16();
        if (tag != kInitScriptTag) {
            static const char kHex[] = "0123456789ABCDEF";
            std::string hex;
            for (int shift = 12; shift >= 0; shift -= 4)
                hex += kHex[(tag >> shift) & 0xF];
            throw Error("Unknown chunk tag 0x" + hex + " at offset " + std::to_string(at));
        }
        r.tag = tag;
        r.size = U32();
        r.flag = U8();
        r.nameLength = I32();
        r.name = Keep(Counted(r.nameLength, 0));
        r.dataLength = I32();
        if (r.dataLength < 0)
            throw Error(kRangeCheckError);
        r.data = Keep(Counted(r.dataLength, 0));
    }

    Bytes Keep(const std::string& bytes) { return document_->Keep(bytes); }

    std::string_view bytes_;
    uint64_t position_ = 0;
    SceneDocument* document_ = nullptr;
};

// The document the model reads from `bytes`; throws velmoran::Error like ReadScene.
inline SceneDocument ReadSceneModel(std::string_view bytes) {
    return ModelReader(bytes).Read();
}

}  // namespace velmoran::reference
