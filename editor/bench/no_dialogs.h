#pragma once

// Dialogs for benchmarks: none is ever expected; an error box means the benchmark measured
// nothing, so it ends the program.

#include <cstdio>
#include <cstdlib>

#include "editor/dialogs.h"

namespace velmoran::bench {

class NoDialogs final : public Dialogs {
  public:
    std::vector<std::string> RunFileDialog(const FileDialogRequest&) override { return {}; }
    void ShowError(const std::string&, const std::string& message) override {
        std::fprintf(stderr, "error: %s\n", message.c_str());
        std::abort();
    }
    UnsavedChoice AskUnsaved(const std::string&, const std::string&,
                             const UnsavedButtons&) override {
        return UnsavedChoice::kDiscard;
    }
    bool AskOverwrite(const std::string&, const std::string&, const OverwriteButtons&) override {
        return true;
    }
};

}  // namespace velmoran::bench
