// Hostile scene files: truncated, with single bytes of their structure changed, with counts
// far larger than the file, and large files built to make a careless reader slow.
//
// For each of them the open either gives a document or throws velmoran::Error, and gives
// exactly what the byte-wise model reader (tests/support/model_reader.h) gives. What an open may
// cost is checked structurally, never by the clock: the memory it asks for is at most a fixed
// multiple of the file's length (this binary counts every allocation), and the bytes it reads
// through the file layer are at most a fixed multiple of the file's length.
//
// This test has a binary of its own because it replaces the global operator new.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/file_io.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "support/forwarding_env.h"
#include "support/test_support.h"
#include "support/walk_collector.h"
#include "tests/support/model_reader.h"
#include "tools/scenegen/scene_generator.h"

// Every allocation of this program goes through here, so that a test can see the largest
// single request and the sum of all requests made while it watches.
namespace {

struct AllocationWatch {
    bool on = false;
    size_t largest = 0;
    size_t total = 0;
};
AllocationWatch g_watch;

void* Allocate(size_t n) {
    if (g_watch.on) {
        g_watch.largest = std::max(g_watch.largest, n);
        g_watch.total += n;
    }
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t n) {
    return Allocate(n);
}
void* operator new[](size_t n) {
    return Allocate(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& tag) noexcept {
    return operator new(n, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace velmoran {
namespace {

using testing::ByteBuilder;
using testing::Name;
using testing::SceneBytes;

// A file in memory that counts what is read from it.
class CountingFile final : public testing::ForwardingFile {
  public:
    explicit CountingFile(std::string bytes)
        : ForwardingFile(std::make_unique<MemoryFile>(std::move(bytes))) {}

    void Read(void* buffer, size_t n) override {
        ++reads;
        bytes_read += n;
        base().Read(buffer, n);
    }

    uint64_t reads = 0;
    uint64_t bytes_read = 0;
};

// What an open gave and what it cost.
struct Outcome {
    std::optional<SceneDocument> document;
    std::string error;  // empty when it opened
    int code = 0;
    size_t largest_allocation = 0;
    size_t allocated = 0;
    uint64_t bytes_read = 0;
};

Outcome Open(const std::string& bytes) {
    Outcome out;
    CountingFile file(bytes);
    g_watch = AllocationWatch{true, 0, 0};
    try {
        out.document = ReadScene(file);
    } catch (const Error& e) {
        g_watch.on = false;
        out.error = e.what();
        out.code = e.code();
    } catch (...) {
        g_watch.on = false;
        throw;  // anything but velmoran::Error fails the test
    }
    g_watch.on = false;
    out.largest_allocation = g_watch.largest;
    out.allocated = g_watch.total;
    out.bytes_read = file.bytes_read;
    return out;
}

// The open's result equals the model's, and its costs stay within linear bounds; a walk
// through a buffer far smaller than the chunks (as the reading commands do with a larger
// one) finds the same records or fails with the same error. Returns true when the file
// opened.
bool CheckOpen(const std::string& bytes, const std::string& what) {
    SCOPED_TRACE(what);
    Outcome got;
    EXPECT_NO_THROW(got = Open(bytes)) << "an open threw something other than velmoran::Error";

    std::optional<SceneDocument> model;
    std::string model_error;
    int model_code = 0;
    try {
        model = reference::ReadSceneModel(bytes);
    } catch (const Error& e) {
        model_error = e.what();
        model_code = e.code();
    }
    EXPECT_EQ(got.error, model_error);
    EXPECT_EQ(got.code, model_code);
    EXPECT_EQ(got.document.has_value(), model.has_value());
    if (got.document && model) {
        EXPECT_TRUE(*got.document == *model) << "documents differ";
    }

    CountingFile file(bytes);
    testing::WalkCollector walked(bytes);
    std::string walk_error;
    try {
        ByteWindow window(file, 16);
        WalkScene(window, walked);
    } catch (const Error& e) {
        walk_error = e.what();
    }
    EXPECT_EQ(walk_error, model_error);
    if (walk_error.empty() && model) {
        EXPECT_TRUE(walked.document == *model) << "the walk found other records";
    }
    EXPECT_TRUE(walked.sameBytes) << "a chunk handed over is not the file's bytes";
    EXPECT_LE(file.bytes_read, bytes.size()) << "the walk read bytes twice";

    // Records held by value cost a few times the bytes of their chunks; a reader that trusts
    // a count before checking it against the bytes left costs gigabytes.
    const size_t n = bytes.size();
    EXPECT_LE(got.largest_allocation, 32 * n + 4096);
    EXPECT_LE(got.allocated, 64 * n + 64 * 1024);
    EXPECT_LE(got.bytes_read, 3 * n + 64);
    return got.document.has_value();
}

std::string SampleBytes() {
    return ReadWholeFile(*Env::Default(), VELMORAN_SOURCE_DIR "/samples/scene2.bin");
}

// A structure field of a scene file: a tag, a size or a count.
struct Field {
    size_t offset;
    size_t width;
    std::string what;
};

// Every tag, size and count of a scene laid out as SceneToBytes writes it.
std::vector<Field> StructureFields(const SceneDocument& d) {
    std::vector<Field> fields;
    size_t at = 0;
    auto field = [&](size_t width, std::string what) {
        fields.push_back({at, width, std::move(what)});
        at += width;
    };
    auto skip = [&](uint64_t n) { at += static_cast<size_t>(n); };
    const auto& h = d.sceneHeader;
    field(2, "rootTag");
    field(4, "rootSize");
    field(2, "titleTag");
    field(4, "titleSize");
    skip(CountedBytes(h.titleSize, 6));
    field(2, "blockATag");
    skip(12);
    field(2, "blockBTag");
    skip(16);
    for (int i = 0; i < 3; ++i) {
        field(2, "settings tag");
        skip(8);
    }
    skip(4);

    auto section = [&](const std::string& name) {
        field(2, name + " section tag");
        field(4, name + " section size");
    };
    section("objects");
    for (size_t i = 0; i < d.objects.size(); ++i) {
        const auto& o = d.objects[i];
        std::string name = "object " + std::to_string(i);
        field(2, name + " tag");
        field(4, name + " size");
        if (o.hasSubBlock()) {
            field(2, name + " sub-chunk tag");
            skip(8);
        }
        field(2, name + " nameTag");
        field(4, name + " nameSize");
        skip(CountedBytes(o.nameSize, 6) + o.tail.size());
    }
    section("definitions");
    for (size_t i = 0; i < d.definitions.size(); ++i) {
        const auto& r = d.definitions[i];
        std::string name = "definition " + std::to_string(i);
        field(2, name + " tag");
        field(4, name + " size");
        field(2, name + " nameTag");
        field(4, name + " nameSize");
        skip(CountedBytes(r.nameSize, 6) + r.tail.size());
    }
    if (WritesUvScrollingSection(d)) {
        section("UV-scrolling");
        for (size_t i = 0; i < d.uvScrollings.size(); ++i) {
            std::string name = "UV scrolling " + std::to_string(i);
            field(2, name + " tag");
            field(4, name + " size");
            skip(kParamsSize);
            field(4, name + " nameLength");
            skip(CountedBytes(d.uvScrollings[i].nameLength));
        }
    }
    section("init-scripts");
    for (size_t i = 0; i < d.initScripts.size(); ++i) {
        const auto& s = d.initScripts[i];
        std::string name = "init script " + std::to_string(i);
        field(2, name + " tag");
        field(4, name + " size");
        skip(1);
        field(4, name + " nameLength");
        skip(CountedBytes(s.nameLength));
        field(4, name + " dataLength");
        skip(CountedBytes(s.dataLength));
    }
    return fields;
}

TEST(HostileFiles, TheSampleIsLaidOutAsTheFieldWalkExpects) {
    std::string sample = SampleBytes();
    SceneDocument d = ReadSceneFromBytes(sample);
    ASSERT_EQ(SceneToBytes(d), sample);
    std::vector<Field> fields = StructureFields(d);
    // The walk ends exactly at the end of the file, and every tag field holds a known value
    // where the format fixes one.
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(
        fields.back().offset + fields.back().width + CountedBytes(d.initScripts.back().dataLength),
        sample.size());
    for (const Field& f : fields) {
        if (f.what == "object 0 tag") {
            EXPECT_EQ(LoadU16(reinterpret_cast<const uint8_t*>(sample.data()) + f.offset),
                      kObjectTag);
        }
    }
    EXPECT_GE(d.objects.size(), 2u);
    EXPECT_GE(d.uvScrollings.size(), 1u);
}

TEST(HostileFiles, EveryTruncationOfTheSampleOpensOrFailsCleanly) {
    const std::string sample = SampleBytes();
    size_t opened = 0;
    for (size_t n = 0; n <= sample.size(); ++n) {
        if (CheckOpen(sample.substr(0, n), "first " + std::to_string(n) + " bytes"))
            ++opened;
        if (::testing::Test::HasFailure())
            break;
    }
    // The whole file and its cuts between init scripts open; everything shorter fails.
    EXPECT_GE(opened, 2u);
    EXPECT_LT(opened, sample.size() / 4);
}

TEST(HostileFiles, EverySingleByteChangeOfAStructureFieldOpensOrFailsCleanly) {
    const std::string sample = SampleBytes();
    const std::vector<Field> fields = StructureFields(ReadSceneFromBytes(sample));
    const uint8_t kValues[] = {0x00, 0x01, 0x02, 0x03, 0x06, 0x10, 0x11, 0x20, 0x21,
                               0x40, 0x50, 0x51, 0x7F, 0x80, 0xAE, 0xFE, 0xFF};
    size_t opened = 0;
    size_t failed = 0;
    for (const Field& f : fields) {
        for (size_t i = 0; i < f.width; ++i) {
            const size_t at = f.offset + i;
            const uint8_t original = static_cast<uint8_t>(sample[at]);
            std::vector<uint8_t> values(std::begin(kValues), std::end(kValues));
            values.push_back(static_cast<uint8_t>(original + 1));
            values.push_back(static_cast<uint8_t>(original - 1));
            for (uint8_t v : values) {
                if (v == original)
                    continue;
                std::string bytes = sample;
                bytes[at] = static_cast<char>(v);
                bool ok = CheckOpen(
                    bytes, f.what + ", byte " + std::to_string(i) + " = " + std::to_string(v));
                ++(ok ? opened : failed);
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
    // Both outcomes occur: a changed rootSize or nameTag still opens, a changed size does not.
    EXPECT_GT(opened, 0u);
    EXPECT_GT(failed, 0u);
}

TEST(HostileFiles, HugeAndNegativeCountsInEveryFieldAllocateNothingForThem) {
    const std::string sample = SampleBytes();
    const std::vector<Field> fields = StructureFields(ReadSceneFromBytes(sample));
    const uint32_t kCounts[] = {0x7FFFFFF0, 0x7FFFFFFF, 0x80000000,
                                0xFFFFFFFF, 0xFFFFFFFA, 0x00100000,
                                0x0000FFFF, 0,          5,
                                6,          7,          static_cast<uint32_t>(sample.size())};
    for (const Field& f : fields) {
        if (f.width != 4)
            continue;
        for (uint32_t count : kCounts) {
            std::string bytes = sample;
            StoreU32(reinterpret_cast<uint8_t*>(bytes.data()) + f.offset, count);
            CheckOpen(bytes, f.what + " = " + std::to_string(count));
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(HostileFiles, HandMadeEdgesOpenOrFailAsTheModelDoes) {
    const std::string header = testing::HeaderBytes();
    auto init = [](int32_t name_length, int32_t data_length) {
        return ByteBuilder().u16(kInitScriptTag).u32(15).u8(0).i32(name_length).i32(data_length);
    };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"one byte", "\x3D"},
        {"header only", header},
        {"framings only", SceneBytes("", "", std::nullopt, "")},
        {"title count of 0x7FFFFFF0",
         ByteBuilder().u16(1).u32(0).u16(2).i32(0x7FFFFFF0).zeros(200).str()},
        {"title count of the lowest int",
         ByteBuilder()
             .u16(1)
             .u32(0)
             .u16(2)
             .i32(INT32_MIN)
             .bytes(SceneBytes("", "", std::nullopt, "").substr(12))
             .str()},
        {"negative dataLength", SceneBytes("", "", std::nullopt, init(0, -1))},
        {"dataLength 0x7FFFFFF0", SceneBytes("", "", std::nullopt, init(0, 0x7FFFFFF0))},
        {"nameLength 0x7FFFFFF0", SceneBytes("", "", std::nullopt, init(0x7FFFFFF0, 0))},
        {"unknown tag among init scripts",
         SceneBytes("", "", std::nullopt, ByteBuilder().u16(0x4010).zeros(20))},
        {"one byte after the last init script",
         SceneBytes("", "", std::nullopt, ByteBuilder().initScript(Name("s"), "d")) + "\x51"},
        {"object size of 0xFFFFFFFF",
         SceneBytes(ByteBuilder().u16(kObjectTag).u32(0xFFFFFFFF).u16(0x10).i32(6), "",
                    std::nullopt, "")},
        {"object size pointing back into its own header",
         SceneBytes(ByteBuilder().u16(kObjectTag).u32(2).u16(0x10).i32(6), "", std::nullopt, "")},
        {"UV nameLength 0x7FFFFFF0",
         SceneBytes("", "",
                    ByteBuilder().u16(kUvScrollingTag).u32(20).zeros(10).i32(0x7FFFFFF0).str(),
                    "")},
    };
    for (const Case& c : cases)
        CheckOpen(c.bytes, c.what);
}

// Large files, each several times the reader's one-megabyte buffer, built to make a careless
// reader go back and forth: every open reads each byte a bounded number of times.
TEST(HostileFiles, LargeFilesAreReadInLinearTime) {
    const size_t kMiB = 1024 * 1024;
    std::vector<std::pair<std::string, std::string>> files;

    // Very many tiny objects whose tails are full of boundary tags that are not at their end.
    {
        ByteBuilder objects;
        for (int i = 0; objects.size() < 3 * kMiB; ++i) {
            objects.object(Name(""), "\x10\x40\x20\xAE\x10\x40");
        }
        files.emplace_back("many tiny objects", SceneBytes(objects, "", std::nullopt, ""));
    }
    // Objects whose tails are a little shorter than the buffer, so that each chunk's end lies
    // beyond what is buffered when its start is read.
    {
        ByteBuilder objects;
        for (int i = 0; i < 4; ++i)
            objects.object(Name("o"), std::string(kMiB - 100, '\x10'));
        files.emplace_back("tails just under the buffer",
                           SceneBytes(objects, "", std::nullopt, ""));
    }
    // One object whose size reaches a tag near the end of the file, swallowing the rest.
    {
        ByteBuilder objects;
        objects.object(Name("first"), "");
        for (int i = 0; objects.size() < 3 * kMiB; ++i)
            objects.object(Name("x"), "\x20\xAE");
        std::string chunks = objects;
        StoreU32(reinterpret_cast<uint8_t*>(chunks.data()) + 2,
                 static_cast<uint32_t>(chunks.size() - 16));  // the last object's tag
        files.emplace_back("a size that swallows the section",
                           SceneBytes(chunks, "", std::nullopt, ""));
    }
    // The same, with a size one byte off: the tail runs to the end of the file and fails.
    {
        std::string bytes = files.back().second;
        uint8_t* size =
            reinterpret_cast<uint8_t*>(bytes.data()) + testing::kObjectsFramingOffset + 6 + 2;
        StoreU32(size, LoadU32(size) + 1);
        files.emplace_back("a size one byte off", bytes);
    }
    // Very many init scripts with counts that are right, and one at the end that is not.
    {
        ByteBuilder scripts;
        while (scripts.size() < 3 * kMiB)
            scripts.initScript(Name("s"), "dd");
        scripts.u16(kInitScriptTag).u32(15).u8(0).i32(0x7FFFFFF0);
        files.emplace_back("many init scripts, the last too long",
                           SceneBytes("", "", std::nullopt, scripts));
    }
    // Many definitions, a UV-scrolling section of many records, then init scripts.
    {
        GeneratorOptions options;
        options.objects = 3000;
        options.definitions = 3000;
        options.uvScrollings = 3000;
        options.initScripts = 3000;
        options.maxTail = 800;
        files.emplace_back("a large generated scene", SceneToBytes(GenerateScene(options)));
    }

    for (const auto& [what, bytes] : files) {
        ASSERT_GT(bytes.size(), 2 * kMiB) << what;
        CheckOpen(bytes, what);
    }
}

}  // namespace
}  // namespace velmoran
