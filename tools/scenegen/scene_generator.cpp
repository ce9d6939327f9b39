// The scene generator: random, well-formed records from a seed, with sizes and counts that
// match.

#include "tools/scenegen/scene_generator.h"

#include <string>

#include "scene/chunks.h"
#include "scene/scene_writer.h"

namespace velmoran {
namespace {

// splitmix64: small, fast and the same on every platform.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        // Unsigned wraparound is intended. The increment comes before the mixing, so seed 0 works
        // like any other seed.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n == 0 it returns 0 without drawing, which also avoids a division by
    // zero; Below(1) still uses up a draw.
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
    uint8_t Byte() { return static_cast<uint8_t>(Next()); }

  private:
    uint64_t state_;
};

// Name stems: Latin, and Cyrillic in Windows-1251 ("дом", "мост", "Дерево", "фонарь").
const char* const kStems[] = {
    "tree_oak",
    "house",
    "lamp_post",
    "barrel",
    "fence",
    "rock",
    "\xE4\xEE\xEC",              // дом
    "\xEC\xEE\xF1\xF2",          // мост
    "\xC4\xE5\xF0\xE5\xE2\xEE",  // Дерево
    "\xF4\xEE\xED\xE0\xF0\xFC",  // фонарь
};

// Joins stem, kind and index, so "house", "obj" and 3 give "house_obj3" and a NUL, 11 bytes. The
// index keeps names of one kind distinct even when the stems repeat.
std::string MakeName(Random& random, const char* kind, size_t index) {
    std::string name = kStems[random.Below(std::size(kStems))];
    name += '_';
    name += kind;
    name += std::to_string(index);
    // The NUL belongs to the string's length, so the name sizes computed from it include it.
    name += '\0';
    return name;
}

std::string MakeBytes(Random& random, size_t max_length, bool boundary_tags) {
    // The + 1 makes max_length itself reachable; a max_length of 0 gives an empty string.
    std::string bytes(random.Below(max_length + 1), '\0');
    for (auto& b : bytes)
        b = static_cast<char>(random.Byte());
    // The one-in-three draw happens only when the first two conditions hold, so switching
    // boundary_tags changes the random sequence for what follows.
    if (boundary_tags && bytes.size() >= 4 && random.Below(3) == 0) {
        // A boundary tag somewhere before the end, where it is ordinary data.
        static const uint16_t kTags[] = {kObjectTag, kDefinitionsSectionTag, kDefinitionTag,
                                         kInitScriptsSectionTag, kUvScrollingSectionTag};
        uint16_t tag = kTags[random.Below(std::size(kTags))];
        // At most size - 2, so the tag's second byte still fits: with 4 bytes, at is 0, 1 or 2.
        size_t at = random.Below(bytes.size() - 1);
        // Low byte first: a tag 0x1234 would be stored as 34 12.
        bytes[at] = static_cast<char>(tag & 0xFF);
        bytes[at + 1] = static_cast<char>(tag >> 8);
    }
    return bytes;
}

int32_t Count(const Bytes& bytes) {
    return static_cast<int32_t>(bytes.size());
}

}  // namespace

// Call it after the last change to the document; rootSize does not follow later edits.
void FixRootSize(SceneDocument& document) {
    document.sceneHeader.rootSize = static_cast<uint32_t>(SceneByteLength(document));
}

// One Random feeds the records in a fixed order, so equal options give an equal scene, while a
// different object count also changes the random content of the records after them. Keep leaves
// the bytes with the document, and the records refer to them.
SceneDocument GenerateScene(const GeneratorOptions& options) {
    Random random(options.seed);
    SceneDocument d;
    auto& h = d.sceneHeader;
    h.rootTag = 0x3D3D;
    h.titleTag = 0x0002;
    h.title = d.Keep(std::string("velmoran sample scene") + '\0');
    // The title is 21 characters and a NUL, 22 bytes, so titleSize is 28.
    h.titleSize = Count(h.title) + 6;
    h.blockATag = 0x0100;
    h.blockA = {0x00000001, 0x3F800000, 0x00000000};
    h.blockBTag = 0x0200;
    h.blockB = {0x00000010, 0x00000020, 0x42C80000, 0xFFFFFFFF};
    h.settings[0] = {0x0301, 10, 0x3F000000};
    h.settings[1] = {0x0302, 10, 0x43FA0000};  // draw distance 500
    h.settings[2] = {0x0303, 10, 0x00000007};
    h.trailer = 0x0000BEEF;

    d.objects.reserve(options.objects);
    for (size_t i = 0; i < options.objects; ++i) {
        standobj o;
        o.tag = kObjectTag;
        o.nameTag = 0x0010;
        // About half the objects get a filled subBlock with two fixed leading bytes; the others
        // keep the one standobj starts with.
        if (random.Below(2) == 0) {
            o.subBlock[0] = 0x11;
            o.subBlock[1] = 0x40;
            for (size_t k = 2; k < o.subBlock.size(); ++k)
                o.subBlock[k] = random.Byte();
        }
        o.name = d.Keep(MakeName(random, "obj", i));
        // For "house_obj3" with its NUL this is 11 + 6 = 17.
        o.nameSize = Count(o.name) + 6;
        o.tail = d.Keep(MakeBytes(random, options.maxTail, options.boundaryTagsInTails));
        // Computed once the name and tail are in place, since the size has to cover them.
        o.size = ChunkContribution(o);
        d.objects.push_back(std::move(o));
    }
    d.definitions.reserve(options.definitions);
    for (size_t i = 0; i < options.definitions; ++i) {
        definition def;
        def.tag = kDefinitionTag;
        def.nameTag = 0x0010;
        def.name = d.Keep(MakeName(random, "def", i));
        def.nameSize = Count(def.name) + 6;
        def.tail = d.Keep(MakeBytes(random, options.maxTail, options.boundaryTagsInTails));
        def.size = ChunkContribution(def);
        d.definitions.push_back(std::move(def));
    }
    // Set apart from the record count, so a present but empty section differs from an absent one.
    d.hadUvScrollingSection = options.uvScrollingSection;
    if (options.uvScrollingSection) {
        d.uvScrollings.reserve(options.uvScrollings);
        for (size_t i = 0; i < options.uvScrollings; ++i) {
            UVScrolling uv;
            uv.tag = kUvScrollingTag;
            for (auto& p : uv.params)
                p = random.Byte();
            uv.name = d.Keep(MakeName(random, "uv", i));
            // The plain byte count, NUL included, without the 6 that nameSize adds for objects and
            // definitions.
            uv.nameLength = Count(uv.name);
            uv.size = ChunkContribution(uv);
            d.uvScrollings.push_back(std::move(uv));
        }
    }
    d.initScripts.reserve(options.initScripts);
    for (size_t i = 0; i < options.initScripts; ++i) {
        initscript s;
        s.tag = kInitScriptTag;
        s.flag = random.Byte();
        s.name = d.Keep(MakeName(random, "script", i));
        s.nameLength = Count(s.name);
        // No tags are planted in script data, though random bytes may happen to form one.
        s.data = d.Keep(MakeBytes(random, options.maxTail, false));
        s.dataLength = Count(s.data);
        s.size = ChunkContribution(s);
        d.initScripts.push_back(std::move(s));
    }
    // Must stay last: the length depends on the records and the section flag set above.
    FixRootSize(d);
    return d;
}

}  // namespace velmoran
