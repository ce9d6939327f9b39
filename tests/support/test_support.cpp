// Scene and exchange-file bytes built by hand for tests.

#include "support/test_support.h"

#include "platform/byte_order.h"
#include "platform/error.h"

namespace velmoran::testing {

// Builds scene bytes from the inside out: chained field writers append to one string, chunk
// writers use them to frame a record, and SceneBytes wraps runs of chunks in sections behind a
// header. Sizes are worked out from the parts before they are written, as each one precedes the
// bytes it counts. Names are written as given, so a caller who wants the closing NUL passes it in.
ByteBuilder& ByteBuilder::u8(uint8_t v) {
    data_ += static_cast<char>(v);
    return *this;
}

ByteBuilder& ByteBuilder::u16(uint16_t v) {
    uint8_t b[2];
    StoreU16(b, v);
    data_.append(reinterpret_cast<char*>(b), 2);
    return *this;
}

ByteBuilder& ByteBuilder::u32(uint32_t v) {
    uint8_t b[4];
    StoreU32(b, v);
    data_.append(reinterpret_cast<char*>(b), 4);
    return *this;
}

ByteBuilder& ByteBuilder::bytes(const std::string& b) {
    data_ += b;
    return *this;
}

ByteBuilder& ByteBuilder::object(const std::string& name, const std::string& tail, bool sub_block) {
    // The optional sub-block takes 10 bytes, a 2-byte tag and 8 of data. The fixed 12 are two tags
    // and two sizes (2 + 4 + 2 + 4), so a 2-byte name and a 3-byte tail give 17, or 27 with the
    // sub-block. The name's own size also counts its tag and itself, hence + 6: 8 here.
    uint32_t s = sub_block ? 10 : 0;
    u16(kObjectTag).u32(static_cast<uint32_t>(12 + s + name.size() + tail.size()));
    if (sub_block)
        u16(kObjectSubChunkTag).bytes("\x01\x02\x03\x04\x05\x06\x07\x08");
    return u16(0x0010).i32(static_cast<int32_t>(name.size() + 6)).bytes(name).bytes(tail);
}

ByteBuilder& ByteBuilder::definition(const std::string& name, const std::string& tail) {
    u16(kDefinitionTag).u32(static_cast<uint32_t>(12 + name.size() + tail.size()));
    return u16(0x0010).i32(static_cast<int32_t>(name.size() + 6)).bytes(name).bytes(tail);
}

ByteBuilder& ByteBuilder::uvScrolling(const std::string& name) {
    // 20 is tag 2, size 4, filler 10 and name length 4. Unlike in an object, that length counts
    // the name alone.
    u16(kUvScrollingTag).u32(static_cast<uint32_t>(20 + name.size()));
    return bytes("PPPPPPPPPP").i32(static_cast<int32_t>(name.size())).bytes(name);
}

ByteBuilder& ByteBuilder::initScript(const std::string& name, const std::string& data,
                                     uint8_t flag) {
    // 15 is tag 2, size 4, flag 1 and the two lengths, 4 each.
    u16(kInitScriptTag).u32(static_cast<uint32_t>(15 + name.size() + data.size())).u8(flag);
    i32(static_cast<int32_t>(name.size())).bytes(name);
    return i32(static_cast<int32_t>(data.size())).bytes(data);
}

std::string ErrorText(const std::function<void()>& f) {
    try {
        // Only Error is turned into text; an exception of another type passes through to the test.
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

std::string HeaderBytes(uint32_t root_size, uint32_t draw_distance_bits) {
    ByteBuilder b;
    b.u16(0x3D3D).u32(root_size).u16(0x0002).i32(6);
    b.u16(0x0100).u32(1).u32(2).u32(3);
    b.u16(0x0200).u32(4).u32(5).u32(6).u32(7);
    b.u16(0x0301).u32(10).u32(0x3F000000);
    b.u16(0x0302).u32(10).u32(draw_distance_bits);
    b.u16(0x0303).u32(10).u32(9);
    b.u32(0xBEEF);
    return b;
}

}  // namespace velmoran::testing

namespace velmoran::testing {

std::string SceneBytes(const std::string& objects, const std::string& definitions,
                       const std::optional<std::string>& uv, const std::string& init_scripts) {
    // Returns a builder by value, a copy made before the temporary ends. The size includes the 6
    // framing bytes, so an empty section says 6.
    auto framed = [](uint16_t tag, const std::string& chunks) {
        return ByteBuilder().section(tag, static_cast<uint32_t>(6 + chunks.size())).bytes(chunks);
    };
    ByteBuilder body;
    body.bytes(framed(kObjectsSectionTag, objects));
    body.bytes(framed(kDefinitionsSectionTag, definitions));
    if (uv)
        body.bytes(framed(kUvScrollingSectionTag, *uv));
    body.bytes(framed(kInitScriptsSectionTag, init_scripts));
    // The body comes first because the header stores the length of the whole scene, itself
    // included.
    uint32_t total = static_cast<uint32_t>(kObjectsFramingOffset + body.size());
    return HeaderBytes(total) + body.str();
}

}  // namespace velmoran::testing
