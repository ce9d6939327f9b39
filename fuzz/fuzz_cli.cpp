// The tool's commands: an argument vector run in-process through velmoran::cli::Run on an
// in-memory file system that holds a scene file "s", an exchange file "d" and a second scene
// file "t".
//
// Input: a byte that limits standard output (0xFF: no limit; otherwise a stream that takes
// that many bytes times 16 and then fails), u16 n and n bytes of scene file, u8 m and m bytes
// of exchange file, u16 k and k bytes of the second scene file, then the arguments after the
// program's name, each ended by a NUL (at most 16, each cut to 200 bytes).
//
// Checked:
//   - Run returns 0, 1 or 2 and lets no exception out;
//   - a run that fails leaves every file as it was and makes none;
//   - a run that succeeds leaves no temporary file, no new file but its --output or the
//     exchange files of its --output-dir, and a scene file that was changed opens again;
//   - an export into a folder names its files as a folder of any system takes them: no
//     character that Windows forbids, no dot or space at the end of the name, no device
//     name, at most 255 bytes, no two alike but for capitals; each file holds a record;
//   - `diff A B` fails (exit 2) exactly when a scene does not open; otherwise its records
//     left over in A are those that A holds and B does not, byte for byte, matched in index
//     order, and `diff B A` says the same the other way round (the same exit code; each line
//     with A and B swapped);
//   - with standard output that fails after some bytes, a run whose output fits gives the
//     same result as with no limit; one whose output does not fit fails with the error of
//     standard output (exit 1; 2 for diff, whose 1 says that the scenes differ).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/command.h"
#include "fuzz/format_mutator.h"
#include "fuzz/fuzz_check.h"
#include "ops/exchange.h"
#include "ops/export_folder.h"
#include "platform/error.h"
#include "platform/letter_case.h"
#include "platform/memory_env.h"
#include "scene/scene_reader.h"

namespace {

// Takes `limit` bytes, then fails every write.
class LimitedBuffer final : public std::streambuf {
  public:
    explicit LimitedBuffer(size_t limit) : limit_(limit) {}
    const std::string& taken() const { return taken_; }

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (taken_.size() >= limit_)
            return traits_type::eof();
        taken_ += traits_type::to_char_type(c);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        size_t room = limit_ - taken_.size();
        size_t count = std::min(room, static_cast<size_t>(n));
        taken_.append(s, count);
        return static_cast<std::streamsize>(count);
    }

  private:
    size_t limit_;
    std::string taken_;
};

struct Parts {
    uint8_t limit = 0xFF;
    std::string scene, dnc, other;
    std::vector<std::string> args;

    static Parts Of(const uint8_t* data, size_t size) {
        std::string_view in(reinterpret_cast<const char*>(data), size);
        Parts p;
        auto take = [&in](size_t n) {
            std::string_view piece = in.substr(0, std::min(n, in.size()));
            in.remove_prefix(piece.size());
            return std::string(piece);
        };
        auto byte = [&take]() -> uint8_t {
            std::string b = take(1);
            return b.empty() ? uint8_t{0} : static_cast<uint8_t>(b[0]);
        };
        p.limit = byte();
        size_t n = byte();
        n |= size_t{byte()} << 8;
        p.scene = take(n);
        p.dnc = take(byte());
        size_t k = byte();
        k |= size_t{byte()} << 8;
        p.other = take(k);
        while (!in.empty() && p.args.size() < 16) {
            size_t end = std::min(in.find('\0'), in.size());
            p.args.push_back(std::string(in.substr(0, std::min<size_t>(end, 200))));
            in.remove_prefix(std::min(end + 1, in.size()));
        }
        return p;
    }

    size_t Write(uint8_t* out, size_t max_size) {
        scene.resize(std::min<size_t>(scene.size(), 0xFFFF));
        dnc.resize(std::min<size_t>(dnc.size(), 0xFF));
        other.resize(std::min<size_t>(other.size(), 0xFFFF));
        std::string b;
        b += static_cast<char>(limit);
        b += static_cast<char>(scene.size() & 0xFF);
        b += static_cast<char>(scene.size() >> 8);
        b += scene;
        b += static_cast<char>(dnc.size());
        b += dnc;
        b += static_cast<char>(other.size() & 0xFF);
        b += static_cast<char>(other.size() >> 8);
        b += other;
        for (const std::string& arg : args)
            b += arg + '\0';
        b.resize(std::min(b.size(), max_size));
        std::memcpy(out, b.data(), b.size());
        return b.size();
    }
};

struct Outcome {
    int code = 0;
    std::string out, err;
};

Outcome RunTool(const Parts& parts, velmoran::MemoryEnv& env, std::streambuf* out_buffer) {
    std::vector<const char*> argv = {"velmoran-cli"};
    for (const std::string& arg : parts.args)
        argv.push_back(arg.c_str());
    std::ostringstream plain_out, err;
    std::ostream limited_out(out_buffer);
    std::ostream& out = out_buffer != nullptr ? limited_out : plain_out;
    velmoran::cli::Context context{&env, out, err};
    Outcome outcome;
    outcome.code = velmoran::cli::Run(static_cast<int>(argv.size()), argv.data(), context);
    outcome.out = plain_out.str();
    outcome.err = err.str();
    return outcome;
}

using velmoran::Category;

constexpr std::pair<Category, const char*> kCategoryNames[] = {
    {Category::kObjects, "objects"},
    {Category::kDefinitions, "definitions"},
    {Category::kInitScripts, "init-scripts"},
    {Category::kOther, "other"},
};

std::optional<velmoran::SceneDocument> Opened(const std::string& bytes) {
    try {
        return velmoran::ReadSceneFromBytes(bytes);
    } catch (const velmoran::Error&) {
        return std::nullopt;
    }
}

// What is wrong with the name of a file an export put into a folder, or an empty string.
std::string FileNameProblem(const std::string& name) {
    if (name.size() > 255)
        return "longer than 255 bytes";
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".dnc") != 0)
        return "no name before .dnc";
    const std::string stem = name.substr(0, name.size() - 4);
    for (size_t i = 0; i < stem.size(); ++i) {
        const auto c = static_cast<uint8_t>(stem[i]);
        if (c < 0x20 || c == 0x7F || std::strchr("<>:\"/\\|?*", c) != nullptr)
            return "a forbidden character";
        // U+0080 to U+009F, the control characters of the upper half.
        if (c == 0xC2 && i + 1 < stem.size() && static_cast<uint8_t>(stem[i + 1]) < 0xA0)
            return "a control character";
    }
    if (stem.back() == '.' || stem.back() == ' ')
        return "a dot or space at the end";
    std::string base = stem.substr(0, stem.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (base == "con" || base == "prn" || base == "aux" || base == "nul" ||
        (base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) &&
         base[3] >= '1' && base[3] <= '9'))
        return "a device name";
    return {};
}

// The files an export wrote into `folder`: their names are fit for any folder, no two are
// alike, and each holds a record of the scene.
void CheckExportedFiles(const velmoran::MemoryEnv& env, const std::string& folder,
                        const std::string& scene) {
    const std::string prefix = velmoran::PathInFolder(folder, "");
    const std::optional<velmoran::SceneDocument> document = Opened(scene);
    if (!document) {
        // Succeeded without exporting (a help asked for among the options).
        for (const std::string& path : env.Paths())
            FUZZ_CHECK(path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0,
                       "an export from a scene that does not open wrote " + path);
        return;
    }
    std::set<std::string> chunks;
    for (const auto& [category, name] : kCategoryNames) {
        for (size_t i = 0; i < velmoran::RecordCount(*document, category); ++i)
            chunks.insert(velmoran::RecordChunk(*document, category, i));
    }
    std::set<std::string> names;
    for (const std::string& path : env.Paths()) {
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
            path == "s" || path == "d" || path == "t")
            continue;
        const std::string name = path.substr(prefix.size());
        const std::string problem = FileNameProblem(name);
        FUZZ_CHECK(problem.empty(), "an exported file's name has " + problem + ": " + name);
        FUZZ_CHECK(names.insert(velmoran::SmallLetters(name)).second,
                   "two exported files alike but for capitals: " + name);
        FUZZ_CHECK(chunks.count(env.Get(path)) != 0, "an exported file holds no record: " + name);
    }
}

// A diff's line as the diff the other way round prints it.
std::string Swapped(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    // Sign, category, and up to two numbers; the name is the rest, blanks and all.
    while (words.size() < 4 && at <= line.size()) {
        const size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    const std::string rest = at <= line.size() ? line.substr(at) : std::string();
    const auto number = [](const std::string& w) {
        return !w.empty() && w.find_first_not_of("0123456789") == std::string::npos;
    };
    if (words.size() >= 4 && words[0] == "~" && words[1] == "draw-distance")
        return "~ draw-distance " + words[3] + " " + words[2];
    if (words.size() >= 4 && words[0] == "~" && number(words[2]) && number(words[3]))
        return "~ " + words[1] + " " + words[3] + " " + words[2] + " " + rest;
    if (words.size() >= 3 && (words[0] == "-" || words[0] == "+") && number(words[2])) {
        std::string swapped = line;
        swapped[0] = words[0] == "-" ? '+' : '-';
        return swapped;
    }
    return line;  // the header, an order
}

std::multiset<std::string> Lines(const std::string& text, bool swapped) {
    std::multiset<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        lines.insert(swapped ? Swapped(line) : line);
        at = end + 1;
    }
    return lines;
}

// The records of `a` that `b` does not hold byte for byte: each record of `a`, in index order,
// takes the first record of `b` with its bytes that no earlier one took.
std::vector<size_t> LeftOver(const velmoran::SceneDocument& a, const velmoran::SceneDocument& b,
                             Category category) {
    std::multimap<std::string, size_t> held;
    for (size_t j = 0; j < velmoran::RecordCount(b, category); ++j)
        held.emplace(velmoran::RecordChunk(b, category, j), j);
    std::vector<size_t> left;
    for (size_t i = 0; i < velmoran::RecordCount(a, category); ++i) {
        auto found = held.find(velmoran::RecordChunk(a, category, i));
        if (found == held.end())
            left.push_back(i);
        else
            held.erase(found);
    }
    return left;
}

// The records of A that a diff's lines say are left over: "~ C I J NAME" and "- C I NAME".
std::vector<size_t> LeftOverInDiff(const std::multiset<std::string>& lines, const char* name) {
    std::vector<size_t> left;
    for (const std::string& line : lines) {
        const std::string head = line.substr(0, 2);
        const std::string category = std::string(name) + " ";
        if ((head != "~ " && head != "- ") || line.compare(2, category.size(), category) != 0)
            continue;
        const std::string numbers = line.substr(2 + category.size());
        if (numbers.empty() || numbers[0] < '0' || numbers[0] > '9')
            continue;  // an order
        left.push_back(std::stoul(numbers));
    }
    std::sort(left.begin(), left.end());
    return left;
}

void Setup(velmoran::MemoryEnv& env, const Parts& parts);

// `diff A B` against the records of both scenes read whole, and against `diff B A`.
void CheckDiff(const Parts& parts, const Outcome& result) {
    const auto file = [&parts](const std::string& name) -> std::optional<std::string> {
        if (name == "s")
            return parts.scene;
        if (name == "t")
            return parts.other;
        if (name == "d")
            return parts.dnc;
        return std::nullopt;
    };
    const std::optional<std::string> a_bytes = file(parts.args[1]);
    const std::optional<std::string> b_bytes = file(parts.args[2]);
    if (!a_bytes || !b_bytes)
        return;
    const std::optional<velmoran::SceneDocument> a = Opened(*a_bytes);
    const std::optional<velmoran::SceneDocument> b = Opened(*b_bytes);
    FUZZ_CHECK((result.code == 2) == (!a || !b),
               "diff's exit code " + std::to_string(result.code) + " where the scenes " +
                   (a && b ? "open" : "do not open") + ": " + result.err);
    if (!a || !b)
        return;
    const std::multiset<std::string> lines = Lines(result.out, false);
    FUZZ_CHECK((result.code == 1) == !lines.empty(), "diff's exit code does not say it printed");
    for (const auto& [category, name] : kCategoryNames) {
        FUZZ_CHECK(LeftOverInDiff(lines, name) == LeftOver(*a, *b, category),
                   std::string("diff's records left over in A are not those B lacks: ") + name);
    }

    Parts reversed = parts;
    std::swap(reversed.args[1], reversed.args[2]);
    velmoran::MemoryEnv env;
    Setup(env, reversed);
    const Outcome back = RunTool(reversed, env, nullptr);
    FUZZ_CHECK(back.code == result.code, "diff B A ends otherwise than diff A B");
    FUZZ_CHECK(Lines(back.out, true) == lines, "diff B A does not say what diff A B says");
}

void Setup(velmoran::MemoryEnv& env, const Parts& parts) {
    env.Put("s", parts.scene);
    env.Put("d", parts.dnc);
    env.Put("t", parts.other);
}

}  // namespace

// The scenes as scene files change (see format_mutator.h); all else byte by byte.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
    if (seed % 3 != 0)
        return LLVMFuzzerMutate(data, size, max_size);
    Parts parts = Parts::Of(data, size);
    std::string& scene = seed % 2 == 0 ? parts.scene : parts.other;
    // Now and then the second scene starts as a copy of the first, so that a diff meets
    // scenes that differ by one change.
    if (seed % 5 == 0)
        scene = &scene == &parts.other ? parts.scene : parts.other;
    scene =
        velmoran::fuzzing::Mutate(scene, velmoran::fuzzing::FileKind::kScene, max_size, seed / 3);
    return parts.Write(data, max_size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Parts parts = Parts::Of(data, size);

    velmoran::MemoryEnv env;
    Setup(env, parts);
    const Outcome result = RunTool(parts, env, nullptr);
    FUZZ_CHECK(result.code == 0 || result.code == 1 || result.code == 2,
               "exit code " + std::to_string(result.code));

    if (result.code != 0) {
        FUZZ_CHECK(env.Get("s") == parts.scene, "a failed command changed the scene file");
        FUZZ_CHECK(env.Get("d") == parts.dnc, "a failed command changed the exchange file");
        FUZZ_CHECK(env.Get("t") == parts.other, "a failed command changed the second scene");
        FUZZ_CHECK(env.FileCount() == 3, "a failed command left a file behind: " + result.err);
    } else {
        // An export into a folder writes a file per record there.
        std::string folder;
        for (size_t i = 0; i + 1 < parts.args.size(); ++i) {
            if (parts.args[i] == "--output-dir")
                folder = parts.args[i + 1];
        }
        size_t exported = 0;
        for (const std::string& path : env.Paths()) {
            if (!folder.empty() && path.size() > folder.size() &&
                path.compare(0, folder.size(), folder) == 0 && path.ends_with(".dnc"))
                ++exported;
        }
        FUZZ_CHECK(env.FileCount() <= 4 + exported, "a command left more than its output behind");
        if (!folder.empty() && !parts.args.empty() && parts.args[0] == "export")
            CheckExportedFiles(env, folder, parts.scene);
        for (const auto& [path, before] : {std::pair{"s", &parts.scene}, {"t", &parts.other}}) {
            const std::string after = env.Get(path);
            if (after == *before)
                continue;
            try {
                velmoran::ReadSceneFromBytes(after);
            } catch (const velmoran::Error& e) {
                FUZZ_CHECK(false, std::string("a changed scene does not open: ") + e.what());
            }
        }
    }

    if (parts.args.size() == 3 && parts.args[0] == "diff")
        CheckDiff(parts, result);

    if (parts.limit != 0xFF) {
        const size_t limit = size_t{parts.limit} * 16;
        velmoran::MemoryEnv limited_env;
        Setup(limited_env, parts);
        LimitedBuffer buffer(limit);
        const Outcome limited = RunTool(parts, limited_env, &buffer);
        if (result.out.size() <= limit) {
            FUZZ_CHECK(limited.code == result.code && buffer.taken() == result.out,
                       "output that fits runs otherwise through a limited stream");
        } else {
            const int failed = !parts.args.empty() && parts.args[0] == "diff" ? 2 : 1;
            FUZZ_CHECK(limited.code == failed && buffer.taken() == result.out.substr(0, limit),
                       "a command whose output does not fit did not fail");
            FUZZ_CHECK(limited.err.find("velmoran-cli: standard output: ") != std::string::npos,
                       "a failed standard output is not named: " + limited.err);
        }
    }
    return 0;
}
