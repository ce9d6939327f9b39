#pragma once

// What the editor's command line asks for: `velmoran [SCENE]`, `velmoran --help` or
// `velmoran --version`. Both windows read it the same way; anything else (two scenes, an
// unknown option) is a usage error, told with the usage and ended with exit code 2. The help
// text is also the source of the manual page.

#include <string>
#include <vector>

namespace velmoran {

inline constexpr const char* kStartUsageLine = "Usage: velmoran [SCENE]  or  velmoran --help";

// `velmoran --help`.
inline constexpr const char* kStartHelp =
    "Usage: velmoran [SCENE]\n"
    "  or:  velmoran --help | --version\n"
    "Velmoran edits the records of a game's scene file (scene2.bin): it lists objects,\n"
    "definitions, init scripts and UV-scrolling records by name, finds them, renames them\n"
    "with a prefix and a postfix, deletes them, exports them to .dnc exchange files (one\n"
    "by one or a selection into a folder), imports such files or records straight from\n"
    "another scene, shows a record's fields and bytes, marks what another scene lacks,\n"
    "changes the draw distance, and saves back; every change can be undone. It opens SCENE\n"
    "at start, or starts empty; given a .dnc exchange file instead, it asks for the scene\n"
    "to import it into. Its window speaks Russian or English. It is a desktop program and\n"
    "needs a graphical session (X11 or Wayland on Linux); velmoran-cli does the same from\n"
    "scripts.\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print this help and exit\n"
    "  --version   Print the version and exit\n"
    "  --          Take the next argument as the scene even if it begins with \"-\"\n"
    "\n"
    "Exit status:\n"
    "  0  the window was closed, or the help or version was printed\n"
    "  1  the editor could not start (on Linux: no graphical session)\n"
    "  2  usage error: more than one scene, or an unknown option\n"
    "\n"
    "Examples:\n"
    "  velmoran path/to/scene2.bin\n"
    "\n"
    "  xvfb-run -a velmoran scene2.bin\n";

struct StartRequest {
    enum class Kind {
        kEditor,      // the window, with `scene` opened at start when it is not empty
        kHelp,        // print kStartHelp and end
        kVersion,     // print the version and end
        kUsageError,  // show `message` and end with exit code 2
    };
    Kind kind = Kind::kEditor;
    std::string scene;
    std::string message;  // for kUsageError: what is wrong, then kStartUsageLine
};

// `arguments` without the program's own name, UTF-8.
StartRequest ReadStartArguments(const std::vector<std::string>& arguments);

}  // namespace velmoran
