// The tool's commands: an argument vector run in-process through velmoran::cli::Run on an
// in-memory file system that holds a scene file "s" and an exchange file "d".
//
// Input: a byte that limits standard output (0xFF: no limit; otherwise a stream that takes
// that many bytes times 16 and then fails), u16 n and n bytes of scene file, u8 m and m bytes
// of exchange file, then the arguments after the program's name, each ended by a NUL (at most
// 16, each cut to 200 bytes).
//
// Checked:
//   - Run returns 0, 1 or 2 and lets no exception out;
//   - a run that fails leaves every file as it was and makes none;
//   - a run that succeeds leaves no temporary file, no new file but its --output or the
//     exchange files of its --output-dir, and a scene file that was changed opens again;
//   - with standard output that fails after some bytes, a run whose output fits gives the
//     same result as with no limit; one whose output does not fit fails with the error of
//     standard output (exit 1; 2 for diff, whose 1 says that the scenes differ).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/command.h"
#include "fuzz/format_mutator.h"
#include "fuzz/fuzz_check.h"
#include "platform/error.h"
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
    std::string scene, dnc;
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
        std::string b;
        b += static_cast<char>(limit);
        b += static_cast<char>(scene.size() & 0xFF);
        b += static_cast<char>(scene.size() >> 8);
        b += scene;
        b += static_cast<char>(dnc.size());
        b += dnc;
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

void Setup(velmoran::MemoryEnv& env, const Parts& parts) {
    env.Put("s", parts.scene);
    env.Put("d", parts.dnc);
}

}  // namespace

// The scene as a scene file changes (see format_mutator.h); all else byte by byte.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
    if (seed % 3 != 0)
        return LLVMFuzzerMutate(data, size, max_size);
    Parts parts = Parts::Of(data, size);
    parts.scene = velmoran::fuzzing::Mutate(parts.scene, velmoran::fuzzing::FileKind::kScene,
                                            max_size, seed / 3);
    return parts.Write(data, max_size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Parts parts = Parts::Of(data, size);

    velmoran::MemoryEnv env;
    Setup(env, parts);
    const Outcome result = RunTool(parts, env, nullptr);
    FUZZ_CHECK(result.code == 0 || result.code == 1 || result.code == 2,
               "exit code " + std::to_string(result.code));

    const std::string scene_after = env.Get("s");
    if (result.code != 0) {
        FUZZ_CHECK(scene_after == parts.scene, "a failed command changed the scene file");
        FUZZ_CHECK(env.Get("d") == parts.dnc, "a failed command changed the exchange file");
        FUZZ_CHECK(env.FileCount() == 2, "a failed command left a file behind: " + result.err);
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
        FUZZ_CHECK(env.FileCount() <= 3 + exported, "a command left more than its output behind");
        if (scene_after != parts.scene) {
            try {
                velmoran::ReadSceneFromBytes(scene_after);
            } catch (const velmoran::Error& e) {
                FUZZ_CHECK(false, std::string("a changed scene does not open: ") + e.what());
            }
        }
    }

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
