#pragma once

// JSON of scenes and records, as `dump` and `show` print them, written straight to standard
// output. Byte strings are lower-case hex; titleSize, nameSize, nameLength and dataLength are
// signed, every other integer unsigned. With a code page, each record's name is also given
// as text ("nameText").

#include <rapidjson/stream.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command.h"

namespace velmoran::cli {

// RapidJSON's output stream over standard output, in pieces of 64 KiB; a failed write stops
// the writing at once.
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
    // Room for n characters at once, filled by the caller and then kept with Commit.
    char* Claim(size_t n) {
        Reserve(n);
        return buffer_.get() + used_;
    }
    void Commit(size_t n) { used_ += n; }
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

// Pretty-printed JSON (two spaces) of headers and records.
class SceneJson {
  public:
    SceneJson(JsonOutput& out, std::optional<NameCodePage> code_page)
        : out_(out), json_(out), code_page_(code_page) {
        json_.SetIndent(' ', 2);
    }

    rapidjson::PrettyWriter<JsonOutput>& writer() { return json_; }

    // The header as an object under "header", and the draw distance as text under
    // "drawDistance".
    void Header(const scene2params& h);
    // A record's object.
    void Record(const standobj& r);
    void Record(const definition& r);
    void Record(const UVScrolling& r);
    void Record(const initscript& r);

    void Key(std::string_view key) {
        json_.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
    }
    void String(std::string_view text) {
        json_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }
    void Field(std::string_view key, uint64_t value) {
        Key(key);
        json_.Uint64(value);
    }
    void SignedField(std::string_view key, int32_t value) {
        Key(key);
        json_.Int(value);
    }
    void StartArray(std::string_view key) {
        Key(key);
        json_.StartArray();
    }

  private:
    // A record's object, opened with the tag and size that every chunk starts with.
    template <typename R>
    void StartRecord(const R& r) {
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
    // A name as hex, and as text with a code page given.
    void Name(std::string_view bytes);
    // The bytes as a string of hex digits, which need no escaping.
    void Hex(std::string_view key, std::string_view bytes);

    JsonOutput& out_;
    rapidjson::PrettyWriter<JsonOutput> json_;
    std::optional<NameCodePage> code_page_;
};

}  // namespace velmoran::cli
