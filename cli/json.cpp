// JSON of headers and records.

#include "cli/json.h"

#include "ops/draw_distance.h"

namespace velmoran::cli {

// Writes two members, so the caller must already have an object open in the writer; that object is
// still open on return.
void SceneJson::Header(const scene2params& h) {
    Key("header");
    json_.StartObject();
    Field("rootTag", h.rootTag);
    Field("rootSize", h.rootSize);
    Field("titleTag", h.titleTag);
    SignedField("titleSize", h.titleSize);
    Hex("title", h.title);
    Field("blockATag", h.blockATag);
    Numbers("blockA", h.blockA);
    Field("blockBTag", h.blockBTag);
    Numbers("blockB", h.blockB);
    StartArray("settings");
    for (const auto& s : h.settings) {
        json_.StartObject();
        Field("tag", s.tag);
        Field("lead", s.lead);
        Field("value", s.value);
        json_.EndObject();
    }
    json_.EndArray();
    Field("trailer", h.trailer);
    json_.EndObject();
    Key("drawDistance");
    String(FormatDrawDistance(DrawDistance(h), '.'));
}

void SceneJson::Record(const standobj& r) {
    StartRecord(r);
    Field("nameTag", r.nameTag);
    SignedField("nameSize", r.nameSize);
    // size() counts elements, so it gives the number of bytes only while subBlock holds one-byte
    // elements.
    Hex("subBlock",
        std::string_view(reinterpret_cast<const char*>(r.subBlock.data()), r.subBlock.size()));
    Name(r.name);
    Hex("tail", r.tail);
    json_.EndObject();
}

void SceneJson::Record(const definition& r) {
    StartRecord(r);
    Field("nameTag", r.nameTag);
    SignedField("nameSize", r.nameSize);
    Name(r.name);
    Hex("tail", r.tail);
    json_.EndObject();
}

void SceneJson::Record(const UVScrolling& r) {
    StartRecord(r);
    Hex("params",
        std::string_view(reinterpret_cast<const char*>(r.params.data()), r.params.size()));
    // Printed from the record's own field, not counted from r.name.
    SignedField("nameLength", r.nameLength);
    Name(r.name);
    json_.EndObject();
}

void SceneJson::Record(const initscript& r) {
    StartRecord(r);
    Field("flag", r.flag);
    SignedField("nameLength", r.nameLength);
    Name(r.name);
    SignedField("dataLength", r.dataLength);
    Hex("data", r.data);
    json_.EndObject();
}

// The hex is written with or without a code page, so the exact bytes stay in the output beside the
// decoded text.
void SceneJson::Name(std::string_view bytes) {
    Hex("name", bytes);
    if (code_page_) {
        Key("nameText");
        String(DecodeName(bytes, *code_page_));
    }
}

void SceneJson::Hex(std::string_view key, std::string_view bytes) {
    // Two hex digits a byte, looked up in pairs.
    static const auto kPairs = [] {
        std::array<char[2], 256> pairs{};
        const char digits[] = "0123456789abcdef";
        for (int v = 0; v < 256; ++v) {
            // The high half of the byte comes first: 175 gives 175 >> 4 = 10, 'a', then 175 & 15 =
            // 15, 'f'.
            pairs[static_cast<size_t>(v)][0] = digits[v >> 4];
            pairs[static_cast<size_t>(v)][1] = digits[v & 15];
        }
        return pairs;
    }();
    Key(key);
    // What the writer puts before a value, then the quoted digits straight into the output.
    json_.RawValue("", 0, rapidjson::kStringType);
    // Two digits a byte and two quotes: 3 bytes claim 8 characters. Claim may flush or replace the
    // buffer, so the pointer is good only until the next write to out_, and the writer's prefix
    // has to be put before it.
    char* out = out_.Claim(bytes.size() * 2 + 2);
    char* p = out;
    *p++ = '"';
    for (char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be a negative index without the cast.
        const char* pair = kPairs[static_cast<uint8_t>(c)];
        p[0] = pair[0];
        p[1] = pair[1];
        p += 2;
    }
    *p++ = '"';
    // Claim does not advance the buffer's position; without Commit the next write would overwrite
    // the digits.
    out_.Commit(static_cast<size_t>(p - out));
}

}  // namespace velmoran::cli
