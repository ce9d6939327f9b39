#pragma once

// Mutation that knows the scene and exchange-file formats, for libFuzzer's custom mutator.
//
// An input is parsed, as far as it goes, into its parts: for a scene the header block (with
// its title) and the sections with their record chunks, for an exchange file its one chunk;
// whatever does not parse stays as raw bytes after the parsed parts. One move then changes
// the parts:
//   - a size or count field (a section's or chunk's size, a name's or data's count, the
//     title's count, rootSize) is set to a boundary: 0, 5, 6, 7, the bytes left from its
//     chunk on, one more or less than that or than itself, INT32_MIN, INT32_MAX, UINT32_MAX;
//   - a chunk's, a section's or a name's tag is swapped for another tag of the format;
//   - a chunk is duplicated, dropped or moved (also into another section);
//   - a name is grown or shrunk; a tail, data or name gets libFuzzer's byte mutation;
//   - a section is emptied, dropped, or an optional one added; an object gains or loses its
//     sub-chunk;
//   - a field of a kind that no size counts is set to an edge: an init script's flag, a
//     UV-scrolling record's params, the bytes of an object's sub-chunk (its tag too), a name's
//     tag, a name's final NUL taken away or another put inside it;
//   - a chunk of another input is put in (cross-over);
//   - plain byte mutation of the whole input (LLVMFuzzerMutate).
// The parts are written back with every size and count made to fit the parts most of the
// time, and some of the time left as they were (so that they no longer fit); a field set by
// the move keeps its value either way.
//
// A target whose whole input is one such file uses VELMORAN_FORMAT_MUTATOR(kind); a target
// with another input layout calls Mutate and CrossOver on the part that is a file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace velmoran::fuzzing {

enum class FileKind { kScene, kExchange };

namespace detail {

// Format constants, as in scene/records.h (kept apart, so that the mutator links with no
// library and its view of the format is its own).
inline constexpr uint16_t kObjectsSection = 0x4000;
inline constexpr uint16_t kObject = 0x4010;
inline constexpr uint16_t kObjectSubChunk = 0x4011;
inline constexpr uint16_t kDefinitionsSection = 0xAE20;
inline constexpr uint16_t kDefinition = 0xAE21;
inline constexpr uint16_t kUvSection = 0xAE02;
inline constexpr uint16_t kUv = 0xAE03;
inline constexpr uint16_t kInitSection = 0xAE50;
inline constexpr uint16_t kInit = 0xAE51;
inline constexpr uint16_t kTags[] = {
    kObjectsSection, kObject, kObjectSubChunk, kDefinitionsSection, kDefinition, kUvSection, kUv,
    kInitSection,    kInit};

inline uint16_t U16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                                 (static_cast<uint8_t>(b[at + 1]) << 8));
}
inline uint32_t U32(std::string_view b, size_t at) {
    return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}
inline void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline uint64_t Counted(uint32_t count, int64_t bias) {
    int64_t n = static_cast<int64_t>(static_cast<int32_t>(count)) - bias;
    return n > 0 ? static_cast<uint64_t>(n) : 0;
}

// A size or count field. `pinned` keeps its value when the others are made to fit; `at` is
// where the part it describes starts in the last written bytes.
struct Field {
    uint32_t value = 0;
    bool pinned = false;
    size_t at = 0;
};

// The field layout of a chunk follows its kind, fixed when it was parsed; its tag may later
// say another kind, on purpose.
enum class ChunkKind { kObject, kDefinition, kUv, kInit };

struct Chunk {
    ChunkKind kind = ChunkKind::kObject;
    uint16_t tag = 0;
    Field size;
    std::string lead;  // object: its sub-chunk (10 bytes) or nothing; UV: params; init: flag
    uint16_t nameTag = 0;
    Field nameCount;
    std::string name;
    Field dataCount;   // init scripts only
    std::string rest;  // object, definition: tail; init: data; UV: nothing
};

struct Section {
    uint16_t tag = 0;
    Field size;
    std::vector<Chunk> chunks;
};

struct Layout {
    FileKind kind = FileKind::kScene;
    // Scene: the 12 bytes before the title (rootSize and the title's count as fields), the
    // title and the 66 bytes after it.
    uint16_t rootTag = 0, titleTag = 0;
    Field rootSize, titleCount;
    std::string title, afterTitle;
    std::vector<Section> sections;  // an exchange file: one section without framing
    std::string raw;                // what did not parse, written last

    std::vector<Field*> Fields() {
        std::vector<Field*> fields;
        if (kind == FileKind::kScene) {
            fields.push_back(&rootSize);
            fields.push_back(&titleCount);
        }
        for (Section& s : sections) {
            if (kind == FileKind::kScene)
                fields.push_back(&s.size);
            for (Chunk& c : s.chunks) {
                fields.push_back(&c.size);
                fields.push_back(&c.nameCount);
                if (c.kind == ChunkKind::kInit)
                    fields.push_back(&c.dataCount);
            }
        }
        return fields;
    }
    size_t ChunkCount() const {
        size_t n = 0;
        for (const Section& s : sections)
            n += s.chunks.size();
        return n;
    }
};

// Reads chunks of a scene or an exchange file as the format lays them out.
class Parser {
  public:
    Parser(std::string_view bytes, FileKind kind) : b_(bytes), kind_(kind) {}

    std::optional<Layout> Parse() {
        Layout layout;
        layout.kind = kind_;
        if (kind_ == FileKind::kExchange) {
            Section section;
            Chunk chunk;
            if (Has(2) && ReadChunk(U16(b_, at_), chunk))
                section.chunks.push_back(std::move(chunk));
            if (section.chunks.empty())
                return std::nullopt;
            layout.sections.push_back(std::move(section));
        } else if (!ParseScene(layout)) {
            return std::nullopt;
        }
        layout.raw = std::string(b_.substr(at_));
        return layout;
    }

  private:
    bool Has(uint64_t n) const { return at_ + n <= b_.size(); }

    bool ParseScene(Layout& layout) {
        if (!Has(12))
            return false;
        uint64_t title = Counted(U32(b_, 8), 6);
        if (!Has(78 + title))
            return false;
        layout.rootTag = U16(b_, 0);
        layout.rootSize.value = U32(b_, 2);
        layout.titleTag = U16(b_, 6);
        layout.titleCount.value = U32(b_, 8);
        layout.title = std::string(b_.substr(12, title));
        layout.afterTitle = std::string(b_.substr(12 + title, 66));
        at_ = 78 + title;
        const uint16_t order[] = {kObject, kDefinition, kUv, kInit};
        for (uint16_t chunk_tag : order) {
            // The UV-scrolling section is there only when its tag says so.
            if (chunk_tag == kUv && !(Has(2) && U16(b_, at_) == kUvSection))
                continue;
            if (!Has(6))
                return true;
            Section section;
            section.tag = U16(b_, at_);
            section.size.value = U32(b_, at_ + 2);
            at_ += 6;
            Chunk chunk;
            while (Has(2) && U16(b_, at_) == chunk_tag && ReadChunk(chunk_tag, chunk))
                section.chunks.push_back(std::move(chunk));
            layout.sections.push_back(std::move(section));
        }
        return true;
    }

    // Reads a chunk at the position and steps past it; false, not moving, when it does not
    // parse.
    bool ReadChunk(uint16_t tag, Chunk& c) {
        const size_t start = at_;
        c = Chunk{};
        c.tag = tag;
        bool ok = false;
        switch (tag) {
            case kObject:
                c.kind = ChunkKind::kObject;
                ok = ReadNamedChunk(c, {kObject, kDefinitionsSection});
                break;
            case kDefinition:
                c.kind = ChunkKind::kDefinition;
                ok = ReadNamedChunk(c, {kDefinition, kInitSection, kUvSection});
                break;
            case kUv: {
                c.kind = ChunkKind::kUv;
                if (!Has(20))
                    break;
                c.size.value = U32(b_, at_ + 2);
                c.lead = std::string(b_.substr(at_ + 6, 10));
                c.nameCount.value = U32(b_, at_ + 16);
                uint64_t name = Counted(c.nameCount.value, 0);
                if (!Has(20 + name))
                    break;
                c.name = std::string(b_.substr(at_ + 20, name));
                at_ += 20 + name;
                ok = true;
                break;
            }
            case kInit: {
                c.kind = ChunkKind::kInit;
                if (!Has(11))
                    break;
                c.size.value = U32(b_, at_ + 2);
                c.lead = std::string(b_.substr(at_ + 6, 1));
                c.nameCount.value = U32(b_, at_ + 7);
                uint64_t name = Counted(c.nameCount.value, 0);
                if (!Has(15 + name))
                    break;
                c.name = std::string(b_.substr(at_ + 11, name));
                c.dataCount.value = U32(b_, at_ + 11 + name);
                uint64_t data = Counted(c.dataCount.value, 0);
                if (!Has(15 + name + data))
                    break;
                c.rest = std::string(b_.substr(at_ + 15 + name, data));
                at_ += 15 + name + data;
                ok = true;
                break;
            }
            default:
                break;
        }
        if (!ok)
            at_ = start;
        return ok;
    }

    // Object or definition: tail up to the chunk's size where a boundary tag stands there (a
    // scene), or to the end of the file (an exchange file).
    bool ReadNamedChunk(Chunk& c, std::initializer_list<uint16_t> boundaries) {
        if (!Has(12))
            return false;
        c.size.value = U32(b_, at_ + 2);
        size_t at = at_ + 6;
        if (c.kind == ChunkKind::kObject && U16(b_, at) == kObjectSubChunk) {
            if (at + 16 > b_.size())
                return false;
            c.lead = std::string(b_.substr(at, 10));
            at += 10;
        }
        c.nameTag = U16(b_, at);
        c.nameCount.value = U32(b_, at + 2);
        uint64_t name = Counted(c.nameCount.value, 6);
        if (at + 6 + name > b_.size())
            return false;
        c.name = std::string(b_.substr(at + 6, name));
        const size_t tail = at + 6 + name;
        size_t end = b_.size();
        if (kind_ == FileKind::kScene) {
            uint64_t chunk_end = uint64_t{at_} + c.size.value;
            if (chunk_end < tail || chunk_end + 2 > b_.size())
                return false;
            uint16_t found = U16(b_, chunk_end);
            if (std::find(boundaries.begin(), boundaries.end(), found) == boundaries.end())
                return false;
            end = chunk_end;
        }
        c.rest = std::string(b_.substr(tail, end - tail));
        at_ = end;
        return true;
    }

    std::string_view b_;
    FileKind kind_;
    size_t at_ = 0;
};

inline uint32_t ChunkLength(const Chunk& c) {
    switch (c.kind) {
        case ChunkKind::kObject:
        case ChunkKind::kDefinition:
            return static_cast<uint32_t>(12 + c.lead.size() + c.name.size() + c.rest.size());
        case ChunkKind::kUv:
            return static_cast<uint32_t>(20 + c.name.size());
        case ChunkKind::kInit:
            break;
    }
    return static_cast<uint32_t>(15 + c.name.size() + c.rest.size());
}

inline void Fit(Field& f, uint64_t value, bool fit) {
    if (fit && !f.pinned)
        f.value = static_cast<uint32_t>(value);
}

// Writes the layout; with `fit`, every field not pinned is made to fit the parts. Records in
// each field where its part starts.
inline std::string Write(Layout& l, bool fit) {
    std::string out;
    if (l.kind == FileKind::kScene) {
        Fit(l.titleCount, l.title.size() + 6, fit);
        Put16(out, l.rootTag);
        Put32(out, l.rootSize.value);
        Put16(out, l.titleTag);
        Put32(out, l.titleCount.value);
        l.titleCount.at = 6;
        out += l.title;
        out += l.afterTitle;
    }
    for (Section& s : l.sections) {
        uint64_t length = 6;
        for (Chunk& c : s.chunks)
            length += ChunkLength(c);
        s.size.at = out.size();
        if (l.kind == FileKind::kScene) {
            Fit(s.size, length, fit);
            Put16(out, s.tag);
            Put32(out, s.size.value);
        }
        for (Chunk& c : s.chunks) {
            c.size.at = c.nameCount.at = c.dataCount.at = out.size();
            Fit(c.size, ChunkLength(c), fit);
            Put16(out, c.tag);
            Put32(out, c.size.value);
            out += c.lead;
            switch (c.kind) {
                case ChunkKind::kObject:
                case ChunkKind::kDefinition:
                    Fit(c.nameCount, c.name.size() + 6, fit);
                    Put16(out, c.nameTag);
                    Put32(out, c.nameCount.value);
                    out += c.name;
                    out += c.rest;
                    break;
                case ChunkKind::kUv:
                    Fit(c.nameCount, c.name.size(), fit);
                    Put32(out, c.nameCount.value);
                    out += c.name;
                    break;
                case ChunkKind::kInit:
                    Fit(c.nameCount, c.name.size(), fit);
                    Fit(c.dataCount, c.rest.size(), fit);
                    Put32(out, c.nameCount.value);
                    out += c.name;
                    Put32(out, c.dataCount.value);
                    out += c.rest;
                    break;
            }
        }
    }
    out += l.raw;
    if (l.kind == FileKind::kScene) {
        Fit(l.rootSize, out.size(), fit);
        uint32_t root = l.rootSize.value;
        for (int i = 0; i < 4; ++i)
            out[2 + static_cast<size_t>(i)] = static_cast<char>((root >> (8 * i)) & 0xFF);
    }
    return out;
}

class Mutator {
  public:
    Mutator(FileKind kind, size_t max_size, unsigned seed)
        : kind_(kind), max_(max_size), rng_(seed) {}

    std::string Mutate(const std::string& input) {
        std::optional<Layout> layout = Parser(input, kind_).Parse();
        if (!layout || Pick(5) == 0)
            return Bytes(input);
        for (int moves = 1 + static_cast<int>(Pick(3) == 0); moves > 0; --moves)
            Move(*layout);
        return Finish(*layout);
    }

    std::string CrossOver(const std::string& a, const std::string& b) {
        std::optional<Layout> la = Parser(a, kind_).Parse();
        std::optional<Layout> lb = Parser(b, kind_).Parse();
        if (!la || !lb || lb->ChunkCount() == 0 || la->sections.empty()) {
            // Splice: the front of one, the back of the other.
            std::string out = a.substr(0, Pick(a.size() + 1)) + b.substr(Pick(b.size() + 1));
            out.resize(std::min(out.size(), max_));
            return out;
        }
        if (kind_ == FileKind::kScene && Pick(3) == 0) {
            // A whole section of the other scene in the place of this one's.
            size_t i = Pick(std::min(la->sections.size(), lb->sections.size()));
            la->sections[i] = lb->sections[i];
        } else {
            Chunk* chunk = AnyChunk(*lb);
            Section& s = la->sections[Pick(la->sections.size())];
            s.chunks.insert(s.chunks.begin() + static_cast<long>(Pick(s.chunks.size() + 1)),
                            *chunk);
        }
        return Finish(*la);
    }

  private:
    size_t Pick(size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_);
    }

    std::string Finish(Layout& layout) {
        std::string out = Write(layout, Pick(8) != 0);
        if (out.size() > max_)
            out.resize(max_);
        return out;
    }

    // libFuzzer's own byte mutation of `bytes`, within `limit` bytes.
    std::string Bytes(std::string bytes, size_t limit = 0) {
        limit = std::max<size_t>(limit == 0 ? max_ : limit, 1);
        if (bytes.size() > limit)
            bytes.resize(limit);
        const size_t size = bytes.size();
        bytes.resize(limit);
        size_t n = LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(bytes.data()), size, limit);
        bytes.resize(n);
        return bytes;
    }

    Chunk* AnyChunk(Layout& l) {
        size_t n = l.ChunkCount();
        if (n == 0)
            return nullptr;
        size_t k = Pick(n);
        for (Section& s : l.sections) {
            if (k < s.chunks.size())
                return &s.chunks[k];
            k -= s.chunks.size();
        }
        return nullptr;
    }

    uint16_t AnyTag() {
        return Pick(8) == 0 ? static_cast<uint16_t>(rng_()) : kTags[Pick(std::size(kTags))];
    }

    Chunk NewChunk(ChunkKind kind) {
        Chunk c;
        c.kind = kind;
        const uint16_t tags[] = {kObject, kDefinition, kUv, kInit};
        c.tag = tags[static_cast<int>(kind)];
        c.nameTag = 0x10;
        c.name = std::string("n") + static_cast<char>('a' + Pick(26)) + '\0';
        if (kind == ChunkKind::kUv)
            c.lead.assign(10, '\0');
        if (kind == ChunkKind::kInit)
            c.lead.assign(1, static_cast<char>(Pick(2)));
        if (kind != ChunkKind::kUv)
            c.rest.assign(Pick(9), static_cast<char>(Pick(256)));
        return c;
    }

    void SetField(Layout& l) {
        std::vector<Field*> fields = l.Fields();
        if (fields.empty())
            return;
        Field& f = *fields[Pick(fields.size())];
        // Also records where each part starts, for "the bytes left".
        const uint64_t total = Write(l, false).size();
        const uint32_t left = static_cast<uint32_t>(total - std::min<uint64_t>(f.at, total));
        const uint32_t values[] = {0,
                                   5,
                                   6,
                                   7,
                                   left,
                                   left - 1,
                                   left + 1,
                                   f.value - 1,
                                   f.value + 1,
                                   0x80000000u,
                                   0x7FFFFFFFu,
                                   0xFFFFFFFFu,
                                   static_cast<uint32_t>(rng_())};
        f.value = values[Pick(std::size(values))];
        f.pinned = true;
    }

    void Move(Layout& l) {
        Chunk* c = AnyChunk(l);
        switch (Pick(12)) {
            case 0:
            case 1:
            case 10:
                SetField(l);
                return;
            case 2:  // a tag swapped
                if (c != nullptr && Pick(3) != 0)
                    (Pick(4) == 0 ? c->nameTag : c->tag) = AnyTag();
                else if (!l.sections.empty() && l.kind == FileKind::kScene)
                    l.sections[Pick(l.sections.size())].tag = AnyTag();
                return;
            case 3: {  // a chunk duplicated, dropped or moved
                if (c == nullptr)
                    return;
                Chunk copy = *c;
                for (Section& s : l.sections) {
                    if (!s.chunks.empty() && &s.chunks.front() <= c && c <= &s.chunks.back()) {
                        const size_t at = static_cast<size_t>(c - s.chunks.data());
                        const size_t how = Pick(3);
                        if (how != 0)  // moved or dropped
                            s.chunks.erase(s.chunks.begin() + static_cast<long>(at));
                        if (how == 1)
                            break;
                        Section& to = how == 0 ? s : l.sections[Pick(l.sections.size())];
                        to.chunks.insert(
                            to.chunks.begin() + static_cast<long>(Pick(to.chunks.size() + 1)),
                            std::move(copy));
                        break;
                    }
                }
                return;
            }
            case 4: {  // a name grown or shrunk
                std::string& name = c != nullptr && Pick(4) != 0 ? c->name : l.title;
                if (Pick(2) == 0 && !name.empty()) {
                    name.erase(Pick(name.size()), 1 + Pick(name.size()));
                } else {
                    std::string more(1 + Pick(Pick(2) == 0 ? 4 : 300),
                                     static_cast<char>('A' + Pick(26)));
                    name.insert(Pick(name.size() + 1), more);
                }
                return;
            }
            case 5:  // bytes of a name, tail or data
                if (c != nullptr) {
                    std::string& part = Pick(3) == 0 ? c->name : c->rest;
                    part = Bytes(part, part.size() + 64);
                }
                return;
            case 6: {  // a section emptied, dropped or added
                if (l.kind == FileKind::kExchange || l.sections.empty())
                    return;
                const size_t i = Pick(l.sections.size());
                switch (Pick(3)) {
                    case 0:
                        l.sections[i].chunks.clear();
                        return;
                    case 1:
                        l.sections.erase(l.sections.begin() + static_cast<long>(i));
                        return;
                    default: {
                        Section s;
                        s.tag = Pick(2) == 0 ? kUvSection : AnyTag();
                        if (Pick(2) == 0)
                            s.chunks.push_back(NewChunk(ChunkKind::kUv));
                        l.sections.insert(l.sections.begin() + static_cast<long>(i), std::move(s));
                        return;
                    }
                }
            }
            case 7: {  // a new chunk of some kind
                if (l.sections.empty())
                    return;
                Section& s = l.sections[Pick(l.sections.size())];
                s.chunks.insert(s.chunks.begin() + static_cast<long>(Pick(s.chunks.size() + 1)),
                                NewChunk(static_cast<ChunkKind>(Pick(4))));
                return;
            }
            case 8:  // the object sub-chunk
                if (c != nullptr && c->kind == ChunkKind::kObject) {
                    if (c->lead.empty()) {
                        c->lead = std::string("\x11\x40", 2) + std::string(8, '\x01');
                    } else {
                        c->lead.clear();
                    }
                }
                return;
            case 9:  // the raw rest, or the header's fixed bytes
                if (Pick(2) == 0 || l.kind == FileKind::kExchange)
                    l.raw = Pick(2) == 0 ? std::string() : Bytes(l.raw, l.raw.size() + 32);
                else
                    l.afterTitle = Bytes(l.afterTitle, 66);
                return;
            case 11:  // a field of a kind that no size counts
                if (c != nullptr)
                    KindField(*c);
                return;
            default:
                return;
        }
    }

    // One byte of the edges a byte field is read at.
    char EdgeByte() {
        const uint8_t bytes[] = {0, 1, 2, 0x10, 0x11, 0x40, 0x7F, 0x80, 0xFE, 0xFF};
        return static_cast<char>(Pick(4) == 0 ? Pick(256) : bytes[Pick(std::size(bytes))]);
    }

    void KindField(Chunk& c) {
        switch (Pick(4)) {
            case 0:  // the fixed bytes after tag and size: flag, params, the sub-chunk
                if (c.lead.empty())
                    return;
                if (Pick(3) == 0) {
                    c.lead.assign(c.lead.size(), EdgeByte());
                } else {
                    c.lead[Pick(c.lead.size())] = EdgeByte();
                }
                return;
            case 1:  // the name's tag
                c.nameTag = Pick(2) == 0 ? static_cast<uint16_t>(Pick(0x20))
                                         : static_cast<uint16_t>(0xFF00 | Pick(256));
                return;
            case 2:  // the name without its final NUL, or with one inside
                if (!c.name.empty() && c.name.back() == '\0' && Pick(2) == 0)
                    c.name.pop_back();
                else
                    c.name.insert(Pick(c.name.size() + 1), 1, '\0');
                return;
            default:  // the name of bytes the code pages show otherwise: controls, the upper half
                if (!c.name.empty())
                    c.name[Pick(c.name.size())] =
                        static_cast<char>(Pick(2) == 0 ? Pick(0x20) : 0x80 + Pick(128));
                return;
        }
    }

    FileKind kind_;
    size_t max_;
    std::minstd_rand rng_;
};

}  // namespace detail

// `input` changed by one or two format-aware moves (or plain byte mutation), at most
// `max_size` bytes long.
inline std::string Mutate(const std::string& input, FileKind kind, size_t max_size, unsigned seed) {
    return detail::Mutator(kind, max_size, seed).Mutate(input);
}

// Parts of `a` and `b` put together: a chunk or a section of `b` in `a`, or a splice of the
// bytes when they do not parse.
inline std::string CrossOver(const std::string& a, const std::string& b, FileKind kind,
                             size_t max_size, unsigned seed) {
    return detail::Mutator(kind, max_size, seed).CrossOver(a, b);
}

}  // namespace velmoran::fuzzing

// The custom mutator and cross-over of a target whose whole input is one file of `kind`.
#define VELMORAN_FORMAT_MUTATOR(kind)                                                             \
    extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,        \
                                              unsigned int seed) {                                \
        std::string out = velmoran::fuzzing::Mutate(                                              \
            std::string(reinterpret_cast<const char*>(data), size), kind, max_size, seed);        \
        std::memcpy(data, out.data(), out.size());                                                \
        return out.size();                                                                        \
    }                                                                                             \
    extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1,               \
                                                const uint8_t* data2, size_t size2, uint8_t* out, \
                                                size_t max_out_size, unsigned int seed) {         \
        std::string result = velmoran::fuzzing::CrossOver(                                        \
            std::string(reinterpret_cast<const char*>(data1), size1),                             \
            std::string(reinterpret_cast<const char*>(data2), size2), kind, max_out_size, seed);  \
        std::memcpy(out, result.data(), result.size());                                           \
        return result.size();                                                                     \
    }
