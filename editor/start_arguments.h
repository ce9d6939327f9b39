#pragma once

// What the editor's command line asks for: `velmoran [SCENE]` or `velmoran --version`. Both
// windows read it the same way; more than one argument is refused with kStartUsage.

#include <string>
#include <vector>

namespace velmoran {

inline constexpr const char* kStartUsage =
    "The editor opens one scene at most.\nUsage: velmoran [SCENE]  or  velmoran --version";

struct StartRequest {
    enum class Kind {
        kEditor,      // the window, with `scene` opened at start when it is not empty
        kVersion,     // print the version and end
        kUsageError,  // show kStartUsage and end with exit code 2
    };
    Kind kind = Kind::kEditor;
    std::string scene;
};

// `arguments` without the program's own name, UTF-8.
StartRequest ReadStartArguments(const std::vector<std::string>& arguments);

}  // namespace velmoran
