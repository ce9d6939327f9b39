// Measures opening and saving a large generated scene against the plain file operations
// they are built on, and the peak memory of an open, and prints the figures and ratios.
//
//   velmoran-bench-scene [--objects N] [--max-tail N] [--runs N] [--folder DIR]
//
// Targets: open <= 2x reading the file into memory in one read; save <= 2x writing the same
// bytes to a new file (both flushed to disk); peak memory of an open <= 1.3x the file's size
// + 40 MB.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/env.h"
#include "scene/file_io.h"
#include "scene/scene.h"
#include "scene/scene_writer.h"
#include "tools/scenegen/scene_generator.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

template <typename F>
double Fastest(int runs, F&& f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        f();
        best = std::min(best, Seconds(start));
    }
    return best;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs this program again in "--open-peak FILE" mode, a fresh process whose peak is the
// open's alone, and returns that peak and the process's size before the open, in KB.
long ChildPeakOfOpen(const std::string& path, long* baseline_kb) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string command = "'" + self + "' --open-peak '" + path + "'";
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr)
        return -1;
    long peak = -1;
    if (std::fscanf(child, "%ld %ld", baseline_kb, &peak) != 2)
        peak = -1;
    pclose(child);
    return peak;
}

int OpenPeakMode(const char* path) {
    long before = PeakKilobytes();
    velmoran::Scene scene;
    scene.Open(path);
    std::printf("%ld %ld\n", before, PeakKilobytes());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--open-peak")
        return OpenPeakMode(argv[2]);
    velmoran::GeneratorOptions options;
    options.seed = 2024;
    options.objects = 700000;
    options.definitions = 200000;
    options.uvScrollings = 50000;
    options.initScripts = 50000;
    options.maxTail = 480;
    int runs = 3;
    std::string folder = std::filesystem::temp_directory_path().string();
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--objects")
            options.objects = std::strtoull(argv[i + 1], nullptr, 10);
        if (flag == "--max-tail")
            options.maxTail = std::strtoull(argv[i + 1], nullptr, 10);
        if (flag == "--runs")
            runs = std::atoi(argv[i + 1]);
        if (flag == "--folder")
            folder = argv[i + 1];
    }
    auto* env = velmoran::Env::Default();
    std::string scene_path = folder + "/velmoran-bench-scene.bin";
    std::string copy_path = folder + "/velmoran-bench-copy.bin";

    std::string bytes;
    {
        auto document = velmoran::GenerateScene(options);
        bytes = velmoran::SceneToBytes(document);
    }
    size_t records =
        options.objects + options.definitions + options.uvScrollings + options.initScripts;
    {
        auto file = env->Create(scene_path);
        file->Write(bytes.data(), bytes.size());
        file->Sync();
        file->Close();
    }
    double megabytes = static_cast<double>(bytes.size()) / (1 << 20);
    std::printf("scene: %.1f MB, %zu records\n", megabytes, records);

    double read_s = Fastest(runs, [&] {
        auto file = env->Open(scene_path, velmoran::OpenMode::kReadOnly);
        std::string all(file->Size(), '\0');
        file->Read(all.data(), all.size());
    });
    double open_s = Fastest(runs, [&] {
        velmoran::Scene scene;
        scene.Open(scene_path);
    });
    std::printf("read into memory: %8.1f ms\n", read_s * 1e3);
    std::printf("open:             %8.1f ms   ratio %.2f (target <= 2)\n", open_s * 1e3,
                open_s / read_s);

    double write_s = Fastest(runs, [&] {
        auto file = env->Create(copy_path);
        file->Write(bytes.data(), bytes.size());
        file->Sync();
        file->Close();
    });
    bytes.clear();
    bytes.shrink_to_fit();
    velmoran::Scene scene;
    scene.Open(scene_path);
    double save_s = Fastest(runs, [&] { scene.Save(); });
    std::printf("write new file:   %8.1f ms   (one write, flushed to disk)\n", write_s * 1e3);
    std::printf("save:             %8.1f ms   ratio %.2f (target <= 2)\n", save_s * 1e3,
                save_s / write_s);

    long baseline_kb = 0;
    long peak_kb = ChildPeakOfOpen(scene_path, &baseline_kb);
    double peak_mb = static_cast<double>(peak_kb) / 1024;
    double limit_mb = 1.3 * megabytes + 40;
    std::printf("peak memory of an open: %.1f MB (process before: %.1f MB), limit %.1f MB: %s\n",
                peak_mb, static_cast<double>(baseline_kb) / 1024, limit_mb,
                peak_kb > 0 && peak_mb <= limit_mb ? "met" : "MISSED");
    std::filesystem::remove(scene_path);
    std::filesystem::remove(copy_path);
    return 0;
}
