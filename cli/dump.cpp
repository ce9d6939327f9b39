// velmoran-cli dump SCENE: the whole document as JSON, written as the scene is walked. Byte
// strings are lower-case hex; titleSize, nameSize, nameLength and dataLength are signed,
// every other integer unsigned. With --codepage, each record's name is also given as text
// ("nameText"), read in that code page.

#include <rapidjson/stream.h>

#include <memory>
#include <optional>

#include "cli/command.h"
#include "ops/draw_distance.h"

namespace velmoran::cli {
namespace {

// RapidJSON's output stream over standard output, in pieces of 64 KiB; a failed write stops
// the dump at once.
class JsonOutput {
  public:
    using Ch = char;
    explicit JsonOutput(Context& context)
        : context_(context), buffer_(new char[kPiece]), capacity_(kPiece) {}

    void Put(char c) {
        if (used_ == capacity_)
            Flush();
        buffer_[used_++] = c;
    }
    // Room for n more characters, put without a check by PutUnsafe.
    void Reserve(size_t n) {
        if (capacity_ - used_ < n)
            Flush();
        if (capacity_ < n) {  // a string longer than the buffer: a buffer of its size
            buffer_.reset(new char[n]);
            capacity_ = n;
        }
    }
    void PutUnsafe(char c) { buffer_[used_++] = c; }
    void Flush() {
        Print(context_, std::string_view(buffer_.get(), used_));
        used_ = 0;
    }

  private:
    static constexpr size_t kPiece = 64 * 1024;
    Context& context_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_;
    size_t used_ = 0;
};

}  // namespace
}  // namespace velmoran::cli

// RapidJSON writes strings through these; on this stream they reserve once and then copy.
namespace rapidjson {
template <>
inline void PutReserve(velmoran::cli::JsonOutput& stream, size_t count) {
    stream.Reserve(count);
}
template <>
inline void PutUnsafe(velmoran::cli::JsonOutput& stream, char c) {
    stream.PutUnsafe(c);
}
}  // namespace rapidjson

#include <rapidjson/prettywriter.h>

namespace velmoran::cli {
namespace {

class JsonDump : public SceneVisitor {
  public:
    JsonDump(JsonOutput& out, std::optional<NameCodePage> code_page)
        : out_(out), json_(out), code_page_(code_page) {
        json_.SetIndent(' ', 2);
    }

    void OnHeader(const scene2params& h, std::string_view) override {
        json_.StartObject();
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
        Key("settings");
        json_.StartArray();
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

    void OnSectionStart(Section section, uint64_t, std::string_view) override {
        switch (section) {
            case Section::kObjects:
                return StartArray("objects");
            case Section::kDefinitions:
                return StartArray("definitions");
            case Section::kUvScrollings:
                uv_written_ = true;
                return StartArray("uvScrollings");
            case Section::kInitScripts:
                if (!uv_written_) {
                    StartArray("uvScrollings");
                    json_.EndArray();
                }
                return StartArray("initScripts");
        }
    }

    void OnSectionEnd(Section section, uint64_t) override {
        json_.EndArray();
        if (section == Section::kInitScripts) {
            json_.EndObject();
            out_.Put('\n');
            out_.Flush();
        }
    }

    void OnObject(const standobj& r, uint64_t, std::string_view) override {
        StartRecord(r);
        Field("nameTag", r.nameTag);
        SignedField("nameSize", r.nameSize);
        Hex("subBlock",
            std::string_view(reinterpret_cast<const char*>(r.subBlock.data()), r.subBlock.size()));
        Name(r.name);
        Hex("tail", r.tail);
        json_.EndObject();
    }

    void OnDefinition(const definition& r, uint64_t, std::string_view) override {
        StartRecord(r);
        Field("nameTag", r.nameTag);
        SignedField("nameSize", r.nameSize);
        Name(r.name);
        Hex("tail", r.tail);
        json_.EndObject();
    }

    void OnUvScrolling(const UVScrolling& r, uint64_t, std::string_view) override {
        StartRecord(r);
        Hex("params",
            std::string_view(reinterpret_cast<const char*>(r.params.data()), r.params.size()));
        SignedField("nameLength", r.nameLength);
        Name(r.name);
        json_.EndObject();
    }

    void OnInitScript(const initscript& r, uint64_t, std::string_view) override {
        StartRecord(r);
        Field("flag", r.flag);
        SignedField("nameLength", r.nameLength);
        Name(r.name);
        SignedField("dataLength", r.dataLength);
        Hex("data", r.data);
        json_.EndObject();
    }

  private:
    void Key(std::string_view key) {
        json_.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
    }
    void String(std::string_view text) {
        json_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }
    void Field(std::string_view key, uint32_t value) {
        Key(key);
        json_.Uint(value);
    }
    void SignedField(std::string_view key, int32_t value) {
        Key(key);
        json_.Int(value);
    }
    // A record's object, opened with the tag and size that every chunk starts with.
    template <typename Record>
    void StartRecord(const Record& r) {
        json_.StartObject();
        Field("tag", r.tag);
        Field("size", r.size);
    }
    template <size_t N>
    void Numbers(std::string_view key, const std::array<uint32_t, N>& values) {
        Key(key);
        json_.StartArray();
        for (uint32_t v : values)
            json_.Uint(v);
        json_.EndArray();
    }
    void StartArray(std::string_view key) {
        Key(key);
        json_.StartArray();
    }
    // A name as hex, and as text with a code page given.
    void Name(std::string_view bytes) {
        Hex("name", bytes);
        if (code_page_) {
            Key("nameText");
            String(DecodeName(bytes, *code_page_));
        }
    }
    // The bytes as a string of hex digits, which need no escaping.
    void Hex(std::string_view key, std::string_view bytes) {
        static const char kDigits[] = "0123456789abcdef";
        hex_.resize(bytes.size() * 2 + 2);
        char* out = hex_.data();
        *out++ = '"';
        for (char c : bytes) {
            auto v = static_cast<uint8_t>(c);
            *out++ = kDigits[v >> 4];
            *out++ = kDigits[v & 15];
        }
        *out = '"';
        Key(key);
        json_.RawValue(hex_.data(), hex_.size(), rapidjson::kStringType);
    }

    JsonOutput& out_;
    rapidjson::PrettyWriter<JsonOutput> json_;
    std::optional<NameCodePage> code_page_;
    std::string hex_;
    bool uv_written_ = false;
};

}  // namespace

void AddDumpCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand("dump", "Print the whole scene as JSON");
    struct Options {
        std::string scene;
        NameCodePage code_page = NameCodePage::kSystemDefault;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    auto* code_page = AddCodePageOption(*command, o->code_page);
    command->callback([&action, o, code_page] {
        std::optional<NameCodePage> text_code_page;
        if (code_page->count() > 0)
            text_code_page = o->code_page;
        action = [o, text_code_page](Context& context) {
            return ReadSceneFile(
                context, o->scene,
                [&](File& file) {
                    // A first walk finds whether the scene can be read at all, so that nothing
                    // is printed for one that cannot; the second writes as it goes.
                    SceneVisitor nothing;
                    WalkSceneFile(file, nothing);
                    JsonOutput out(context);
                    JsonDump dump(out, text_code_page);
                    WalkSceneFile(file, dump);
                },
                [] { return kExitOk; });
        };
    });
}

}  // namespace velmoran::cli
