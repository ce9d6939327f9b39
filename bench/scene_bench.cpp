// Measures the command-line tool and the document open on a large generated scene, each in a
// fresh process and beside the plain operation it is compared with, all in one run:
//
//   list, check           against  cat FILE > /dev/null (reading through one reused buffer)
//   dump                  against  xxd -p FILE > /dev/null
//   opening a document    against  one read() of the whole file into fresh memory
//   save --output         against  cp FILE OUT && sync OUT
//   diff FILE OTHER       against  cmp FILE OTHER (OTHER: a copy with its last byte changed)
//   export of 10,000 records into a folder (--output-dir)
//                         against  cp of the same 10,000 files into a folder && sync
//
// and the peak memory of each, then the same for a scene of the smallest records (12-byte
// objects). Prints each figure, its baseline, the ratio and the target.
//
//   velmoran-bench-scene [--megabytes N] [--small-megabytes N] [--runs N] [--folder DIR]
//
// With --merge, only the merge: three scenes of N objects (1,000,000 when not given), an
// original and two mods of it that each change, add and remove a few thousand records, merged
// with `merge SCENE BASE OTHER --output OUT --theirs` (the few records both change decided
// for the mod) against cat of the three files plus
// cp SCENE OUT && sync, and its peak memory.
//
//   velmoran-bench-scene --merge [--objects N] [--runs N] [--folder DIR]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "scene/chunks.h"
#include "scene/file_io.h"
#include "scene/scene.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "tools/scenegen/scene_generator.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Cost {
    double seconds = 1e30;
    double peak_mb = 0;  // largest resident size of the process
};

// Runs the command with standard output to /dev/null; fastest of `runs`, largest peak. Exit
// codes up to `most_exit` count as success (diff and cmp end with 1 when files differ).
Cost Measure(int runs, const std::vector<std::string>& command, int most_exit = 0) {
    Cost cost;
    for (int i = 0; i < runs; ++i) {
        std::vector<char*> argv;
        std::vector<std::string> args = command;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        auto start = Clock::now();
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            std::fprintf(stderr, "cannot run %s\n", argv[0]);
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) > most_exit) {
            std::fprintf(stderr, "%s failed\n", command[0].c_str());
            std::exit(1);
        }
        cost.seconds = std::min(cost.seconds, seconds);
        cost.peak_mb = std::max(cost.peak_mb, static_cast<double>(usage.ru_maxrss) / 1024);
    }
    return cost;
}

// Child modes, run in fresh processes by Measure.
int ReadFreshMode(const char* path) {
    auto file = velmoran::Env::Default()->Open(path, velmoran::OpenMode::kReadOnly);
    size_t size = static_cast<size_t>(file->Size());
    std::unique_ptr<char[]> bytes(new char[size]);  // fresh memory, not touched before the read
    file->Read(bytes.get(), size);
    return bytes[size / 2] == 1 ? 0 : 0;
}

int OpenMode(const char* path) {
    velmoran::Scene scene;
    scene.Open(path);
    return 0;
}

void WriteGeneratedScene(const std::string& path, const velmoran::GeneratorOptions& options) {
    auto document = velmoran::GenerateScene(options);
    auto file = velmoran::Env::Default()->Create(path);
    velmoran::FileWriter out(*file);
    velmoran::WriteScene(out, document);
    out.Flush();
    file->Close();
}

// Objects of 12 bytes: no sub-chunk, an empty name, an empty tail.
void WriteSmallestRecords(const std::string& path, uint64_t megabytes) {
    using namespace velmoran;
    GeneratorOptions options;
    options.objects = options.definitions = options.uvScrollings = options.initScripts = 0;
    options.uvScrollingSection = false;
    SceneDocument header_only = GenerateScene(options);
    uint64_t count = megabytes * 1000 * 1000 / standobj::kFixedLength;
    standobj object;
    object.tag = kObjectTag;
    object.size = standobj::kFixedLength;
    object.nameTag = 0x0010;
    object.nameSize = standobj::kNameCountBias;
    header_only.sceneHeader.rootSize =
        static_cast<uint32_t>(SceneByteLength(header_only) + count * standobj::kFixedLength);

    auto file = Env::Default()->Create(path);
    FileWriter out(*file);
    WriteHeader(out, header_only.sceneHeader);
    out.WriteU16(kObjectsSectionTag);
    out.WriteU32(static_cast<uint32_t>(kFramingSize + count * standobj::kFixedLength));
    for (uint64_t i = 0; i < count; ++i)
        WriteRecordChunk(out, object);
    out.WriteU16(kDefinitionsSectionTag);
    out.WriteU32(kFramingSize);
    out.WriteU16(kInitScriptsSectionTag);
    out.WriteU32(kFramingSize);
    out.Flush();
    file->Close();
}

void Row(const char* what, const Cost& cost, const char* baseline_name, const Cost& baseline,
         double target) {
    double ratio = cost.seconds / baseline.seconds;
    std::printf("%-28s %8.3f s  %-26s %8.3f s  ratio %6.2f  target <= %-5.2g %s\n", what,
                cost.seconds, baseline_name, baseline.seconds, ratio, target,
                ratio <= target ? "met" : "MISSED");
}

void PeakRow(const char* what, const Cost& cost, double file_mb, double factor) {
    double limit = factor * file_mb + 40;
    std::printf("%-28s peak %8.1f MB  (%.2f x the file)  target <= %.2f x + 40 MB = %.1f MB %s\n",
                what, cost.peak_mb, cost.peak_mb / file_mb, factor, limit,
                cost.peak_mb <= limit ? "met" : "MISSED");
}

// A mod of `document`: `changed` objects with a new last tail byte, `removed` objects gone,
// `added` copies of objects with new names at the end, each spread over the collection from
// `first` on, every `step`-th object.
velmoran::SceneDocument Mod(const velmoran::SceneDocument& document, size_t first, size_t step,
                            size_t changed, size_t removed, size_t added) {
    using namespace velmoran;
    SceneDocument mod = document;
    std::vector<standobj>& objects = mod.objects;
    size_t at = first;
    for (size_t n = 0; n < changed; ++n, at += step) {
        standobj& object = objects[at % objects.size()];
        std::string tail(object.tail.view());
        if (tail.empty())
            continue;
        tail.back() = static_cast<char>(tail.back() ^ 0x55);
        object.tail = mod.Keep(tail);
    }
    for (size_t n = 0; n < added; ++n) {
        standobj object = objects[(first + n * step) % objects.size()];
        const std::string name = "mod" + std::to_string(first) + "_" + std::to_string(n);
        object.size = static_cast<uint32_t>(object.size - object.name.size() + name.size() + 1);
        object.nameSize = static_cast<int32_t>(name.size() + 1 + standobj::kNameCountBias);
        object.name = mod.Keep({name, std::string_view("\0", 1)});
        objects.push_back(object);
    }
    std::vector<standobj> kept;
    kept.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        if (i < removed * step && i % step == (first + step / 2) % step)
            continue;
        kept.push_back(objects[i]);
    }
    objects = std::move(kept);
    FixRootSize(mod);
    return mod;
}

void WriteDocument(const std::string& path, const velmoran::SceneDocument& document) {
    auto file = velmoran::Env::Default()->Create(path);
    velmoran::FileWriter out(*file);
    velmoran::WriteScene(out, document);
    out.Flush();
    file->Close();
}

// Three scenes of `objects` objects, merged.
int MergeBenchmark(uint64_t objects, int runs, const std::string& folder) {
    const std::string cli =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "velmoran-cli").string();
    const std::string base = folder + "/velmoran-bench-base.bin";
    const std::string scene = folder + "/velmoran-bench-mine.bin";
    const std::string other = folder + "/velmoran-bench-mod.bin";
    const std::string out = folder + "/velmoran-bench-merged.bin";
    pid_t maker = fork();
    if (maker == 0) {
        velmoran::GeneratorOptions options;
        options.seed = 2025;
        options.objects = objects;
        options.definitions = options.uvScrollings = options.initScripts = 100;
        options.maxTail = 260;
        const velmoran::SceneDocument original = velmoran::GenerateScene(options);
        WriteDocument(base, original);
        // The two mods change different records: the merge has no conflict to stop at.
        WriteDocument(scene, Mod(original, 0, 97, 3000, 2000, 2000));
        WriteDocument(other, Mod(original, 31, 89, 3000, 2000, 2000));
        _exit(0);
    }
    int made = 0;
    waitpid(maker, &made, 0);
    if (!WIFEXITED(made) || WEXITSTATUS(made) != 0)
        return 1;
    const double scene_mb = static_cast<double>(std::filesystem::file_size(scene)) / (1 << 20);
    std::printf("three scenes of %llu objects, %.1f MB each; fastest of %d runs\n\n",
                static_cast<unsigned long long>(objects), scene_mb, runs);
    Cost cat = Measure(runs, {"cat", scene, base, other});
    Cost cp_sync = Measure(runs, {"sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", scene, out});
    Cost merge = Measure(runs, {cli, "merge", scene, base, other, "--output", out, "--theirs"});
    Cost baseline{cat.seconds + cp_sync.seconds, 0};
    std::printf("%-28s %8.3f s  %-26s %8.3f s\n", "", cat.seconds, "cat of the three", cat.seconds);
    std::printf("%-28s %8.3f s  %-26s %8.3f s\n", "", cp_sync.seconds, "cp SCENE OUT + sync",
                cp_sync.seconds);
    Row("merge --output", merge, "the two together", baseline, 3);
    const double records = static_cast<double>(objects + 300);
    const double limit = scene_mb + 16.0 * 2 * records / (1 << 20) + 40;
    std::printf(
        "%-28s peak %8.1f MB  target <= SCENE %.1f MB + 16 B x %.0f records + 40 MB = "
        "%.1f MB %s\n",
        "merge", merge.peak_mb, scene_mb, 2 * records, limit,
        merge.peak_mb <= limit ? "met" : "MISSED");
    if (std::getenv("VELMORAN_BENCH_KEEP") == nullptr) {
        for (const std::string& path : {base, scene, other, out})
            std::filesystem::remove(path);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--read-fresh")
        return ReadFreshMode(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--open")
        return OpenMode(argv[2]);

    uint64_t megabytes = 256;
    uint64_t objects = 1'000'000;
    bool merge_only = false;
    uint64_t small_megabytes = 20;
    int runs = 5;
    std::string folder = std::filesystem::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--merge")
            merge_only = true;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--merge") {
            --i;  // takes no value
            continue;
        }
        if (flag == "--objects")
            objects = std::strtoull(argv[i + 1], nullptr, 10);
        if (flag == "--megabytes")
            megabytes = std::strtoull(argv[i + 1], nullptr, 10);
        if (flag == "--small-megabytes")
            small_megabytes = std::strtoull(argv[i + 1], nullptr, 10);
        if (flag == "--runs")
            runs = std::atoi(argv[i + 1]);
        if (flag == "--folder")
            folder = argv[i + 1];
    }
    if (merge_only)
        return MergeBenchmark(objects, runs, folder);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cli = (std::filesystem::path(self).parent_path() / "velmoran-cli").string();
    const std::string scene = folder + "/velmoran-bench-scene.bin";
    const std::string small = folder + "/velmoran-bench-small.bin";
    const std::string copy = folder + "/velmoran-bench-copy.bin";
    const std::string other = folder + "/velmoran-bench-other.bin";
    const std::string exported = folder + "/velmoran-bench-export";
    const std::string copied = folder + "/velmoran-bench-export-copy";

    // About 837,000 records of 320 bytes on average for 256 MB.
    velmoran::GeneratorOptions options;
    options.seed = 2024;
    double records = static_cast<double>(megabytes) * 1000 * 1000 / 320;
    options.objects = static_cast<size_t>(records * 0.72);
    options.definitions = static_cast<size_t>(records * 0.20);
    options.uvScrollings = static_cast<size_t>(records * 0.04);
    options.initScripts = static_cast<size_t>(records * 0.04);
    options.maxTail = 560;
    // Made in a child process: a process started from this one begins with this one's peak.
    pid_t maker = fork();
    if (maker == 0) {
        WriteGeneratedScene(scene, options);
        WriteSmallestRecords(small, small_megabytes);
        _exit(0);
    }
    int made = 0;
    waitpid(maker, &made, 0);
    if (!WIFEXITED(made) || WEXITSTATUS(made) != 0)
        return 1;
    const double file_mb = static_cast<double>(std::filesystem::file_size(scene)) / (1 << 20);
    const double small_mb = static_cast<double>(std::filesystem::file_size(small)) / (1 << 20);
    std::printf("scene: %.1f MB, %zu records; smallest records: %.1f MB; fastest of %d runs\n\n",
                file_mb,
                options.objects + options.definitions + options.uvScrollings + options.initScripts,
                small_mb, runs);

    Cost cat = Measure(runs, {"cat", scene});
    Cost read_fresh = Measure(runs, {self, "--read-fresh", scene});
    Cost xxd = Measure(runs, {"xxd", "-p", scene});
    Cost cp_sync = Measure(runs, {"sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", scene, copy});

    Cost list = Measure(runs, {cli, "list", scene});
    Cost check = Measure(runs, {cli, "check", scene});
    Cost dump = Measure(runs, {cli, "dump", scene});
    Cost open = Measure(runs, {self, "--open", scene});
    Cost save = Measure(runs, {cli, "save", scene, "--output", copy});

    // The other scene: a copy whose last byte (inside the last init script's data) differs, so
    // that cmp reads both files whole.
    std::filesystem::copy_file(scene, other, std::filesystem::copy_options::overwrite_existing);
    {
        auto file = velmoran::Env::Default()->Open(other, velmoran::OpenMode::kReadWrite);
        char last = 0;
        file->Seek(file->Size() - 1);
        file->Read(&last, 1);
        last = static_cast<char>(last ^ 1);
        file->Seek(file->Size() - 1);
        file->Write(&last, 1);
        file->Close();
    }
    Cost cmp = Measure(runs, {"cmp", scene, other}, 1);
    Cost diff = Measure(runs, {cli, "diff", scene, other}, 1);

    // 10,000 objects into a folder, replacing what the run before wrote.
    std::string indexes;
    for (int i = 0; i < 10'000; ++i)
        indexes += (i == 0 ? "" : ",") + std::to_string(i);
    std::filesystem::create_directories(exported);
    std::filesystem::create_directories(copied);
    Cost export_folder = Measure(runs, {cli, "export", scene, "--category", "objects", "--index",
                                        indexes, "--output-dir", exported, "--force"});
    Cost cp_files = Measure(runs, {"sh", "-c", "cp \"$0\"/* \"$1\"/ && sync", exported, copied});

    Row("list", list, "cat", cat, 10);
    Row("check", check, "cat", cat, 12);
    Row("dump", dump, "xxd -p", xxd, 0.5);
    Row("open a document", open, "one read, fresh memory", read_fresh, 1.3);
    Row("save --output", save, "cp + sync", cp_sync, 4);
    Row("diff", diff, "cmp", cmp, 4);
    Row("export 10,000 into a folder", export_folder, "cp + sync of the files", cp_files, 3);
    std::printf("\n");
    PeakRow("list", list, file_mb, 0.25);
    PeakRow("check", check, file_mb, 0.25);
    PeakRow("dump", dump, file_mb, 0.25);
    PeakRow("open a document", open, file_mb, 1.15);
    std::printf("%-28s peak %8.1f MB  (one read into fresh memory)\n", "", read_fresh.peak_mb);
    PeakRow("save --output", save, file_mb, 4);
    const double diff_limit = 16.0 * 2 * records / (1 << 20) + 40;
    std::printf("%-28s peak %8.1f MB  target <= 16 B x %.0f records + 40 MB = %.1f MB %s\n", "diff",
                diff.peak_mb, 2 * records, diff_limit,
                diff.peak_mb <= diff_limit ? "met" : "MISSED");

    Cost small_list = Measure(runs, {cli, "list", small});
    Cost small_save = Measure(runs, {cli, "save", small, "--output", copy});
    std::printf("\nsmallest records:\n");
    PeakRow("list", small_list, small_mb, 1);
    PeakRow("save --output", small_save, small_mb, 4);

    std::filesystem::remove(scene);
    std::filesystem::remove(small);
    std::filesystem::remove(copy);
    std::filesystem::remove(other);
    std::filesystem::remove_all(exported);
    std::filesystem::remove_all(copied);
    return 0;
}
