// velmoran-scenegen: writes a generated scene, e.g. the sample scene or a large one for
// benchmarks.

#include <CLI/CLI.hpp>
#include <iostream>

#include "platform/env.h"
#include "platform/error.h"
#include "scene/file_io.h"
#include "scene/scene_writer.h"
#include "tools/scenegen/scene_generator.h"

// Turns command-line options into GeneratorOptions, builds the whole scene in memory, then writes
// it through a FileWriter to the output file. The scene is generated before the file is created,
// so an error during generation leaves the output path untouched. A velmoran::Error is printed
// with the output path and gives exit code 1.
int main(int argc, char** argv) {
    CLI::App app{"Writes a generated, well-formed scene file"};
    velmoran::GeneratorOptions options;
    std::string output;
    bool no_uv = false;
    app.add_option("OUTPUT", output, "File to write")->required();
    app.add_option("--seed", options.seed, "Random seed");
    app.add_option("--objects", options.objects, "Number of objects");
    app.add_option("--definitions", options.definitions, "Number of definitions");
    app.add_option("--uv-scrollings", options.uvScrollings, "Number of UV-scrolling records");
    app.add_option("--init-scripts", options.initScripts, "Number of init scripts");
    app.add_option("--max-tail", options.maxTail, "Longest tail or data, in bytes");
    app.add_flag("--no-uv-section", no_uv, "Leave out the UV-scrolling section");
    // Returns from main here on --help or a bad argument, before any file is created.
    CLI11_PARSE(app, argc, argv);
    // With the section off, the generator skips its loop, so --uv-scrollings has no effect.
    options.uvScrollingSection = !no_uv;
    try {
        auto document = velmoran::GenerateScene(options);
        auto file = velmoran::Env::Default()->Create(output);
        velmoran::FileWriter out(*file);
        velmoran::WriteScene(out, document);
        out.Flush();
        file->Close();
    } catch (const velmoran::Error& e) {
        std::cerr << "velmoran-scenegen: " << output << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
