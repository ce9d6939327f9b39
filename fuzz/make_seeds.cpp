// fuzz_make_seeds SAMPLE OUTDIR: writes the seed corpora of the fuzz targets into
// OUTDIR/open_scene, OUTDIR/import_dnc, OUTDIR/draw_distance, OUTDIR/cli, OUTDIR/save_scene,
// OUTDIR/record_view, OUTDIR/merge_scenes and OUTDIR/journal. The
// committed corpora under fuzz/corpus/ were made with it from samples/scene2.bin:
//   build-fuzz/fuzz/fuzz_make_seeds samples/scene2.bin fuzz/corpus
// Seeds are small: the sample scene, a few generated scenes, and hand-made files at the edges
// of the format (each named after what it shows).

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "editor/journal.h"
#include "editor/journal_steps.h"
#include "editor/mod_merge_model.h"
#include "editor/scene_document.h"
#include "platform/memory_env.h"
#include "scene/chunks.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "support/scene_fixtures.h"
#include "tools/scenegen/scene_generator.h"

namespace {

using namespace velmoran;
namespace fs = std::filesystem;

class Builder {
  public:
    Builder& u8(uint8_t v) {
        s_ += static_cast<char>(v);
        return *this;
    }
    Builder& u16(uint16_t v) {
        return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8));
    }
    Builder& u32(uint32_t v) {
        return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16));
    }
    Builder& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Builder& raw(const std::string& b) {
        s_ += b;
        return *this;
    }
    Builder& header() {
        u16(0x3D3D).u32(0).u16(0x0002).i32(6);
        u16(0x0100).u32(1).u32(2).u32(3).u16(0x0200).u32(4).u32(5).u32(6).u32(7);
        u16(0x0301).u32(10).u32(0x3F000000).u16(0x0302).u32(10).u32(0x43FA0000);
        return u16(0x0303).u32(10).u32(9).u32(0xBEEF);
    }
    Builder& object(const std::string& name, const std::string& tail, bool sub = false) {
        uint32_t s = sub ? 10 : 0;
        u16(kObjectTag).u32(static_cast<uint32_t>(12 + s + name.size() + tail.size()));
        if (sub)
            u16(kObjectSubChunkTag).raw("\x01\x02\x03\x04\x05\x06\x07\x08");
        return u16(0x10).i32(static_cast<int32_t>(name.size() + 6)).raw(name).raw(tail);
    }
    Builder& def(const std::string& name, const std::string& tail) {
        u16(kDefinitionTag).u32(static_cast<uint32_t>(12 + name.size() + tail.size()));
        return u16(0x10).i32(static_cast<int32_t>(name.size() + 6)).raw(name).raw(tail);
    }
    Builder& uv(const std::string& name) {
        u16(kUvScrollingTag).u32(static_cast<uint32_t>(20 + name.size())).raw("PPPPPPPPPP");
        return i32(static_cast<int32_t>(name.size())).raw(name);
    }
    Builder& init(const std::string& name, const std::string& data) {
        u16(kInitScriptTag).u32(static_cast<uint32_t>(15 + name.size() + data.size())).u8(1);
        return i32(static_cast<int32_t>(name.size()))
            .raw(name)
            .i32(static_cast<int32_t>(data.size()))
            .raw(data);
    }
    Builder& section(uint16_t tag, const std::string& chunks) {
        return u16(tag).u32(static_cast<uint32_t>(6 + chunks.size())).raw(chunks);
    }
    operator std::string() const { return s_; }

  private:
    std::string s_;
};

std::string N(const std::string& text) {
    return text + std::string(1, '\0');
}

std::string Scene(const std::string& objects, const std::string& defs, const std::string* uv,
                  const std::string& inits) {
    Builder b;
    b.header().section(kObjectsSectionTag, objects).section(kDefinitionsSectionTag, defs);
    if (uv)
        b.section(kUvScrollingSectionTag, *uv);
    return b.section(kInitScriptsSectionTag, inits);
}

void Put(const fs::path& dir, const std::string& name, const std::string& bytes) {
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

template <typename Record>
std::string Chunk(const Record& record) {
    auto bytes = std::make_shared<std::string>();
    MemoryFile file(bytes);
    FileWriter out(file);
    WriteRecordChunk(out, record);
    out.Flush();
    return *bytes;
}

void OpenSceneSeeds(const fs::path& dir, const std::string& sample) {
    Put(dir, "sample_scene2.bin", sample);
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        GeneratorOptions o;
        o.seed = seed;
        o.objects = seed % 4;
        o.definitions = (seed + 1) % 3;
        o.uvScrollings = seed % 3;
        o.initScripts = seed % 3;
        o.uvScrollingSection = seed % 2 == 1;
        o.maxTail = 12;
        SceneDocument d = GenerateScene(o);
        FixRootSize(d);
        Put(dir, "generated_" + std::to_string(seed), SceneToBytes(d));
    }

    const std::string objs = Builder().object(N("a"), "T1", true).object(N("b"), "");
    const std::string defs = Builder().def(N("d"), "DT");
    const std::string uvs = Builder().uv(N("u"));
    const std::string inits = Builder().init(N("s"), "DATA");
    const std::string whole = Scene(objs, defs, &uvs, inits);
    Put(dir, "every_kind", whole);
    Put(dir, "empty_file", "");
    Put(dir, "header_only", Builder().header());
    Put(dir, "empty_sections", Scene("", "", nullptr, ""));
    const std::string no_chunks;
    Put(dir, "empty_uv_section", Scene("", "", &no_chunks, ""));
    Put(dir, "no_uv_section", Scene(objs, defs, nullptr, inits));
    Put(dir, "ends_inside_init_framing",
        Scene(objs, defs, nullptr, "")
            .substr(0,
                    velmoran::scene2params::kFixedLength + 6 + objs.size() + 6 + defs.size() + 3));
    Put(dir, "one_trailing_byte", whole + "\x51");
    Put(dir, "unknown_tag_in_init_scripts", Scene("", "", nullptr, Builder().u16(0x1234).u32(6)));
    Put(dir, "negative_data_length",
        Scene("", "", nullptr, Builder().u16(kInitScriptTag).u32(15).u8(0).i32(0).i32(-1)));
    Put(dir, "huge_name_count",
        Scene(Builder().u16(kObjectTag).u32(12).u16(0x10).i32(0x7FFFFFF0), "", nullptr, ""));
    Put(dir, "lowest_name_size",
        Scene(Builder().u16(kObjectTag).u32(12).u16(0x10).i32(INT32_MIN), "", nullptr, ""));
    Put(dir, "boundary_tags_inside_tail",
        Scene(Builder().object(N("t"), "\x10\x40\x20\xAE"),
              Builder().def(N("d"), "\x21\xAE\x50\xAE\x02\xAE"), nullptr, ""));
    // The first object's size reaches the second's tag: the chunk between goes into its tail.
    std::string swallow = Builder().object(N("a"), "x").object(N("b"), "y").object(N("c"), "z");
    swallow[2] = static_cast<char>(swallow[2] + 15);
    Put(dir, "size_reaches_later_object", Scene(swallow, "", nullptr, ""));
    std::string small = Builder().object(N("a"), "xyz");
    small[2] = 9;
    Put(dir, "size_too_small", Scene(small, "", nullptr, ""));
    Put(dir, "ends_after_object", Builder().header().section(kObjectsSectionTag, objs).raw(objs));
    // Chunks longer than the check's 64 KiB write buffer: one longer than the buffer itself,
    // one that fits it only once what came before is flushed.
    Put(dir, "chunks_past_the_check_buffer",
        Scene(Builder()
                  .object(N("big"), std::string(70000, 'T'))
                  .object(N("edge"), std::string(65530, 'U')),
              "", nullptr, ""));
    Builder titled;
    titled.u16(0x3D3D).u32(0).u16(2).i32(6 + 5).raw(N("titl"));
    std::string rest = Builder().header();
    Put(dir, "long_title",
        std::string(titled) + rest.substr(12) +
            std::string(Scene(objs, "", nullptr, "")).substr(velmoran::scene2params::kFixedLength));
}

void ImportSeeds(const fs::path& dir, const std::string& sample) {
    SceneDocument d = ReadSceneFromBytes(sample);
    for (size_t i = 0; i < d.objects.size() && i < 2; ++i) {
        Put(dir, "sample_object_" + std::to_string(i), Chunk(d.objects[i]));
    }
    if (!d.definitions.empty())
        Put(dir, "sample_definition", Chunk(d.definitions[0]));
    if (!d.uvScrollings.empty())
        Put(dir, "sample_uv_scrolling", Chunk(d.uvScrollings[0]));
    if (!d.initScripts.empty())
        Put(dir, "sample_init_script", Chunk(d.initScripts[0]));
    Put(dir, "object_with_sub_chunk", Builder().object(N("sub"), "TAIL", true));
    Put(dir, "object_without_tail", Builder().object(N("bare"), ""));
    Put(dir, "definition_empty_name", Builder().def("", "T"));
    Put(dir, "uv_with_trailing_bytes", std::string(Builder().uv(N("u"))) + "trailing");
    Put(dir, "init_with_trailing_bytes", std::string(Builder().init(N("s"), "D")) + "trailing");
    Put(dir, "init_negative_data_length",
        Builder().u16(kInitScriptTag).u32(15).u8(0).i32(0).i32(-5));
    Put(dir, "uv_huge_name_length",
        Builder().u16(kUvScrollingTag).u32(20).raw("PPPPPPPPPP").i32(0x7FFFFFF0));
    Put(dir, "unknown_kind", Builder().u16(0x3D3D).u32(6));
    Put(dir, "empty_file", "");
    Put(dir, "one_byte", "\x10");
}

void DrawDistanceSeeds(const fs::path& dir) {
    const char* const texts[][2] = {
        {"plain", "500"},
        {"negative", "-250.75"},
        {"tenth", "0.100000001490116"},
        {"small", "0.000150000007124618"},
        {"scientific", "9.99999974737875E-5"},
        {"large", "1.00000002004088E20"},
        {"largest", "3.40282346638529E38"},
        {"overflow", "1e39"},
        {"underflow", "1e-50"},
        {"subnormal", "1.4E-45"},
        {"comma", "12,5"},
        {"blanks", "  12.5 "},
        {"tab", "\t1"},
        {"negative_zero", "-0"},
        {"separator_alone", "."},
        {"sign_alone", "+"},
        {"exponent_alone", "e"},
        {"exponent_without_digits", "5e"},
        {"exponent_limit", "1e499"},
        {"exponent_over_limit", "1e5000"},
        {"long_mantissa", "340282356779733661637539395458142568448"},
        {"many_digits", "0.00000000000000000000000000000000000000000000140129846432481707"},
        {"infinity", "INF"},
        {"two_separators", "1.2.3"},
        {"empty", ""},
    };
    for (const auto& t : texts)
        Put(dir, t[0], t[1]);
    // A NUL inside the text: the error message stops there, as a C string does.
    Put(dir, "nul_inside",
        std::string("1\0"
                    "2",
                    3));
}

// A small scene of every kind of record, for the command and save targets.
std::string EveryKind() {
    const std::string objs = Builder().object(N("a"), "T1", true).object(N("b"), "");
    const std::string defs = Builder().def(N("d"), "DT");
    const std::string uvs = Builder().uv(N("u"));
    const std::string inits = Builder().init(N("s"), "DATA");
    return Scene(objs, defs, &uvs, inits);
}

// Names at the edges of what an export makes a file name of, and of what the record view
// shows: every byte, device names with and without an extension, names alike but for
// capitals, dots and blanks at the end, a name too long for a file name, an empty one.
std::string NamesScene() {
    std::string every_byte;
    for (int c = 1; c < 256; ++c)
        every_byte += static_cast<char>(c);
    Builder objs;
    for (const std::string& name :
         {every_byte, std::string("CON"), std::string("con.txt"), std::string("Lpt9"),
          std::string("aux  "), std::string("COM0"), std::string("rock"), std::string("ROCK"),
          std::string("rock"), std::string("rock (2)"), std::string("end. ."),
          std::string(300, 'L'), std::string(200, '\xE9'), std::string()})
        objs.object(N(name), "T");
    // A long tail, a name without its NUL and a sub-chunk.
    objs.object("bare", std::string(70, 'x'), true);
    const std::string defs = Builder().def(N("nul"), "").def(N(std::string(40, '\x9F')), "DT");
    const std::string uvs = Builder().uv(N("prn.dnc")).uv("");
    const std::string inits = Builder().init(N("com1"), std::string(40, '\0')).init("", "");
    return Scene(objs, defs, &uvs, inits);
}

// A recovery journal of changes to the scene file "s" of fuzz_cli's in-memory files (made as
// the target makes them: "s", "d", "t" in turn): a rename, a deletion, a draw distance, an
// undo and a redo.
std::string CliJournal(const std::string& scene, const std::string& other) {
    MemoryEnv env;
    env.Put("s", scene);
    env.Put("d", "");
    env.Put("t", other);
    std::string bytes(kJournalMagic);
    bytes += FrameIdentity(IdentifyScene(env, "s", 1 << 20));
    for (const JournalEntry& entry : std::initializer_list<JournalEntry>{
             JournalRename{Category::kObjects, {{0, 2}}, "p", "", NameCodePage::k1251},
             JournalDelete{Category::kDefinitions, {{0, 1}}}, JournalDrawDistance{0x44000000},
             JournalUndo{}, JournalRedo{}})
        bytes += FrameEntry(entry);
    return bytes;
}

// Input of fuzz_cli: output limit, scene, exchange file, second scene, arguments each ended by
// a NUL.
std::string CliInput(const std::string& scene, const std::string& args, uint8_t limit = 0xFF,
                     const std::string& other = {}, std::string dnc = {}) {
    if (dnc.empty())
        dnc = Builder().object(N("new"), "TAIL");
    return std::string(Builder()
                           .u8(limit)
                           .u16(static_cast<uint16_t>(scene.size()))
                           .raw(scene)
                           .u8(static_cast<uint8_t>(dnc.size()))
                           .raw(dnc)
                           .u16(static_cast<uint16_t>(other.size()))
                           .raw(other)) +
           args;
}

void CliSeeds(const fs::path& dir) {
    const std::string scene = EveryKind();
    // Arguments apart by blanks, which become the NULs that end them.
    const char* const commands[][2] = {
        {"list", "list s"},
        {"list_definitions", "list s --category definitions"},
        {"list_other_null", "list s --category other -z"},
        {"dump", "dump s"},
        {"check", "check s"},
        {"save", "save s"},
        {"save_output", "save s --output o"},
        {"save_output_is_scene", "save s --output s"},
        {"export", "export s --category init-scripts --index 0 --output e"},
        {"export_outside", "export s --category objects --index 9 --output e"},
        {"import", "import s d"},
        {"import_output", "import s d s --output o"},
        {"rename", "rename s --category objects --index 0,1 --prefix P --postfix Q"},
        {"rename_bad_index", "rename s --category definitions --index x"},
        {"draw_distance", "draw-distance s"},
        {"draw_distance_set", "draw-distance s 12,5 --decimal-separator ,"},
        {"draw_distance_output", "draw-distance s 100 --output o"},
        {"delete", "delete s --category objects --index 1,0"},
        {"delete_output", "delete s --category other --index 0 --output o"},
        {"copy_itself", "copy s s --category definitions --index 0"},
        {"export_folder", "export s --category objects --index 0,1 --output-dir x"},
        {"export_folder_force", "export s --category objects --index 1 --output-dir x --force"},
        {"show", "show s --category init-scripts --index 0"},
        {"diff", "diff s s"},
        {"diff_other", "diff s d"},
        {"help", "--help"},
        {"version", "--version"},
        {"missing_scene", "list"},
        {"no_such_file", "dump nothing"},
    };
    for (const auto& c : commands) {
        std::string args = std::string(c[1]) + ' ';
        std::replace(args.begin(), args.end(), ' ', '\0');
        Put(dir, c[0], CliInput(scene, args));
    }
    // Exports of names at the edges into a folder, and diffs of two scenes both ways.
    const std::string names = NamesScene();
    const std::string changed = Scene(Builder().object(N("b"), "").object(N("a"), "T1", true),
                                      Builder().def(N("d"), "DX"), nullptr, "");
    const char* const two_scenes[][2] = {
        {"export_names",
         "export s --category objects --index 0,1,2,3,4,5,6,7,8,9,10,11,12,13 "
         "--output-dir x"},
        {"export_names_1252",
         "export s --category objects --index 0,11,12,14 --output-dir x/ "
         "--codepage 1252"},
        {"export_names_other", "export s --category other --index 0,1 --output-dir x"},
        {"export_names_defs", "export s --category definitions --index 0,1 --output-dir x"},
        {"export_names_inits", "export s --category init-scripts --index 0,1 --output-dir x"},
        {"show_names", "show s --category objects --index 0"},
        {"show_init", "show s --category init-scripts --index 1"},
        {"diff_two", "diff s t"},
        {"diff_two_back", "diff t s"},
        {"diff_two_codepage", "diff s t --codepage 1251"},
        {"copy_two", "copy t s --category objects --index 0,1"},
        {"delete_names", "delete s --category objects --index 0,13"},
        // Merges of the two scenes: each as the original of the other, with and without a side
        // for the conflicts, into --output.
        {"merge_two", "merge s t s"},
        {"merge_two_back", "merge t s t --output o"},
        {"merge_into_other", "merge s s t --theirs"},
        {"merge_ours", "merge t s s --ours --output o"},
        {"merge_conflicts_theirs", "merge s t t --theirs --codepage 1252"},
        {"merge_no_base", "merge s d t"},
        {"merge_names", "merge s t s --theirs --output o"},
    };
    for (const auto& c : two_scenes) {
        std::string args = std::string(c[1]) + ' ';
        std::replace(args.begin(), args.end(), ' ', '\0');
        const bool of_names = std::string_view(c[0]).find("names") != std::string_view::npos;
        Put(dir, c[0], CliInput(of_names ? names : scene, args, 0xFF, of_names ? scene : changed));
    }
    // Names alike but for the case of letters that fold otherwise (final sigma, dotless i,
    // micro sign), exported from the code pages that hold them.
    Builder folding;
    for (const char* name : {"x\xF2", "x\xF3", "x\xD3", "\xFD", "I", "i", "\xDD", "\xB5", "\xCC"})
        folding.object(N(name), "F");
    const std::string folding_scene = Scene(folding, Builder().def(N("d"), ""), nullptr, "");
    for (const char* page : {"1253", "1254", "1252"}) {
        std::string args = std::string(
                               "export s --category objects --index 0,1,2,3,4,5,6,7,8 "
                               "--output-dir x --codepage ") +
                           page + ' ';
        std::replace(args.begin(), args.end(), ' ', '\0');
        Put(dir, std::string("export_folding_") + page, CliInput(folding_scene, args));
    }
    // A journal of changes to "s" as the exchange file "d", for `recover`: whole, damaged at its
    // end, and written over the scene.
    const std::string journal = CliJournal(scene, changed);
    for (const auto& [name, args, bytes] :
         {std::tuple{"recover", "recover d --output o", journal},
          std::tuple{"recover_damaged", "recover d --output o",
                     journal.substr(0, journal.size() - 1) + '\x7F'},
          std::tuple{"recover_into_scene", "recover d --output s", journal},
          std::tuple{"recover_no_journal", "recover s --output o", journal}}) {
        std::string zeroed = std::string(args) + ' ';
        std::replace(zeroed.begin(), zeroed.end(), ' ', '\0');
        Put(dir, name, CliInput(scene, zeroed, 0xFF, changed, bytes));
    }
    // Standard output that takes 16 bytes, then fails.
    Put(dir, "dump_output_fails", CliInput(scene, std::string("dump\0s\0", 7), 1));
    Put(dir, "broken_scene", CliInput(scene.substr(0, 40), std::string("save\0s\0", 7)));
}

// Input of fuzz_save_scene: what is saved, three faults (call, which, code), the change,
// then the scene.
void SaveSeeds(const fs::path& dir) {
    struct Seed {
        const char* name;
        std::array<uint8_t, 12> setup;
    };
    // Calls: 1 open, 2 read, 3 write, 4 short write, 5 sync, 6 truncate, 7 reserve, 8 replace,
    // 9 temporary, 10 backup, 11 replace refused; the number is which call (from 0).
    const Seed seeds[] = {
        {"save", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"in_place", {0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3}},
        {"in_place_write_fails", {0, 11, 0, 0, 3, 1, 0, 0, 0, 0, 0, 3}},
        {"in_place_no_backup", {0, 11, 0, 0, 10, 0, 0, 3, 1, 0, 2, 3}},
        {"in_place_backup_read_fails", {0, 11, 0, 0, 2, 0, 0, 0, 0, 0, 1, 2}},
        {"in_place_reserve_fails", {0, 11, 0, 0, 7, 0, 0, 0, 0, 0, 0, 9}},
        {"temporary_fails", {0, 9, 0, 1, 6, 0, 0, 0, 0, 0, 1, 4}},
        {"replace_fails", {0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}},
        {"short_write", {0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 2, 6}},
        {"copy", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {"copy_in_place_fails", {1, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 8}},
        {"copy_over_existing", {2, 11, 0, 0, 5, 1, 0, 0, 0, 0, 1, 2}},
        {"twice_reopen_fails", {3, 1, 0, 0, 11, 0, 0, 0, 0, 0, 0, 1}},
    };
    const std::string scene = EveryKind();
    for (const Seed& seed : seeds)
        Put(dir, seed.name, std::string(seed.setup.begin(), seed.setup.end()) + scene);
}

// Input of fuzz_merge_scenes: u16 n, the original scene, the edits of the two mods (bit 7 of
// the kind: OTHER), a byte with bit 6 set, the sides of the conflicts.
void MergeSeeds(const fs::path& dir, const std::string& sample) {
    auto input = [](const std::string& scene, const std::string& edits) {
        std::string bytes;
        bytes += static_cast<char>(scene.size() & 0xFF);
        bytes += static_cast<char>((scene.size() >> 8) & 0xFF);
        return bytes + scene + edits;
    };
    auto e = [](std::initializer_list<int> bytes) {
        std::string text;
        for (int b : bytes)
            text += static_cast<char>(b);
        return text;
    };
    const std::string scene = EveryKind();
    // Kinds: 0 remove (category, index), 1 change (category, index, position, byte), 2 add
    // (category, index, byte), 3 header (which, four bytes); 0x80 marks OTHER's edits.
    Put(dir, "each_kind_on_each_side",
        input(scene, e({0x01, 0,   0,    0, 'X', 0x81, 0,    1, 0, 'Y', 0x80, 1,    0,    0x02, 2,
                        0,    'n', 0x82, 0, 1,   'm',  0x83, 0, 0, 0,   0x80, 0x3F, 0x40, 0x00})));
    Put(dir, "conflicts_for_other",
        input(scene, e({0x01, 0, 0, 0,   'X',  0x81, 0, 0,   0,    'Y', 0x00, 3,   0,    0x81,
                        3,    0, 0, 'Z', 0x02, 0,    0, 'q', 0x82, 0,   1,    'q', 0x03, 0,
                        1,    0, 0, 0,   0x83, 0,    2, 0,   0,    0,   0x40, 0xFF})));
    Put(dir, "conflicts_for_scene",
        input(scene, e({0x01, 1, 0, 1,    'X', 0x81, 1, 0,   1,    'Y',
                        0x80, 2, 0, 0x01, 2,   0,    0, 'W', 0x40, 0x00})));
    Put(dir, "sample_changed_on_both",
        input(
            sample.substr(0, 0xFFFF).size() == sample.size() ? sample : scene,
            e({0x01, 0, 3, 5, 'X', 0x81, 0, 4, 5, 'Y', 0x80, 1, 2, 0x82, 0, 0, 'n', 0x40, 0x55})));
}

// Input of fuzz_journal, as the bodies of entries on its scene: each a u16 length and the body.
void JournalSeeds(const fs::path& dir) {
    using testing::ChunkBytes;
    const SceneDocument other = testing::MakeScene(2, 2, 2, 2, 5);
    auto bodies = [](std::initializer_list<JournalEntry> entries) {
        std::string bytes;
        for (const JournalEntry& entry : entries) {
            const std::string body = FrameEntry(entry).substr(8);
            bytes += static_cast<char>(body.size() & 0xFF);
            bytes += static_cast<char>(body.size() >> 8);
            bytes += body;
        }
        return bytes;
    };
    const JournalEntry rename =
        JournalRename{Category::kObjects, {{0, 1}, {2, 2}}, "p_", "", NameCodePage::k1251};
    const JournalEntry del = JournalDelete{Category::kDefinitions, {{1, 1}}};
    Put(dir, "rename", bodies({rename}));
    Put(dir, "rename_1253",
        bodies({JournalRename{Category::kOther, {{0, 2}}, "", "\xE1", NameCodePage::k1253}}));
    Put(dir, "delete", bodies({del}));
    Put(dir, "draw_distance", bodies({JournalDrawDistance{0x43FA0000}}));
    Put(dir, "import",
        bodies({JournalImport{{{"/a.dnc", ChunkBytes(other, Category::kObjects, 1)},
                               {"/b.dnc", ChunkBytes(other, Category::kInitScripts, 0)}}}}));
    Put(dir, "copy",
        bodies({JournalCopy{Category::kOther, {ChunkBytes(other, Category::kOther, 1)}}}));
    Put(dir, "undo_redo", bodies({rename, del, JournalUndo{}, JournalUndo{}, JournalRedo{}}));

    // The whole history, as an undo past the last save writes it: made by a document that did
    // the same on the same scene.
    MemoryEnv env;
    env.Put("/scene2.bin", testing::SceneFileBytes(testing::MakeScene(4, 3, 2, 2)));
    MemorySettings settings;
    Document document(&env, settings);
    document.Open("/scene2.bin", {});
    document.Rename(Category::kObjects, {0, 2, 3}, "p_", "");
    document.Delete(Category::kDefinitions, {1});
    document.Undo();
    Put(dir, "history",
        bodies({rename, del, JournalUndo{}, JournalHistory{EncodeHistory(document.history())},
                JournalRedo{}}));

    // A mod of the scene (made from it): an object renamed and one added, a definition
    // removed. Applied alone, as the journal gives a merge; and after a change of every other
    // kind, all undone, as a whole history.
    SceneDocument mod = testing::MakeScene(4, 3, 2, 2);
    testing::SetName(mod.objects[1], "from the mod");
    mod.objects.push_back(mod.objects[0]);
    testing::SetName(mod.objects.back(), "added by the mod");
    mod.definitions.erase(mod.definitions.begin() + 2);
    env.Put("/base.bin", env.Get("/scene2.bin"));
    env.Put("/mod.bin", testing::SceneFileBytes(mod));
    env.Put("/a.dnc", ChunkBytes(other, Category::kObjects, 1));
    const auto applyMod = [&](Document& d) {
        const std::unique_ptr<ModMergeModel> model =
            d.OpenMod("/mod.bin", "/base.bin", Language::kEnglish);
        d.ApplyMod(*model, Category::kObjects);
    };
    Document merging(&env, settings);
    merging.Open("/scene2.bin", {});
    applyMod(merging);
    const auto* merge = std::get_if<MergeStep>(merging.history().NextUndo());
    if (merge != nullptr)
        Put(dir, "merge",
            bodies({JournalMerge{EncodeMergeStep(*merge)}, JournalUndo{}, JournalRedo{}}));

    Document all(&env, settings);
    all.Open("/scene2.bin", {});
    all.Rename(Category::kObjects, {0, 3}, "p_", "");
    all.Delete(Category::kInitScripts, {0});
    all.Import({"/a.dnc"});
    all.SetDrawDistance(12.5f);
    applyMod(all);
    while (all.Undo() != nullptr) {
    }
    Put(dir, "history_every_kind",
        bodies({JournalHistory{EncodeHistory(all.history())}, JournalRedo{}, JournalRedo{},
                JournalRedo{}, JournalRedo{}, JournalRedo{}, JournalUndo{}}));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fuzz_make_seeds SAMPLE OUTDIR\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        std::cerr << "fuzz_make_seeds: cannot read " << argv[1] << '\n';
        return 1;
    }
    fs::path out = argv[2];
    OpenSceneSeeds(out / "open_scene", sample);
    ImportSeeds(out / "import_dnc", sample);
    DrawDistanceSeeds(out / "draw_distance");
    CliSeeds(out / "cli");
    SaveSeeds(out / "save_scene");
    Put(out / "record_view", "every_kind", EveryKind());
    Put(out / "record_view", "names", NamesScene());
    MergeSeeds(out / "merge_scenes", sample);
    JournalSeeds(out / "journal");
    return 0;
}
