// Reading the editor's command line.

#include "editor/start_arguments.h"

namespace velmoran {

namespace {

StartRequest UsageError(const std::string& problem) {
    return {StartRequest::Kind::kUsageError, {}, problem + "\n" + kStartUsageLine};
}

}  // namespace

StartRequest ReadStartArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> scenes;
    bool options_end = false;
    for (const std::string& argument : arguments) {
        // A lone "-" and an empty argument count as scenes, being shorter than two characters.
        // After "--" everything does, so in `-- --help` the scene is "--help", and a second "--"
        // is a scene too.
        if (options_end || argument.size() < 2 || argument[0] != '-') {
            scenes.push_back(argument);
        } else if (argument == "--") {
            options_end = true;
        } else if ((argument == "--help" || argument == "-h") && arguments.size() == 1) {
            return {StartRequest::Kind::kHelp, {}, {}};
        } else if (argument == "--version" && arguments.size() == 1) {
            return {StartRequest::Kind::kVersion, {}, {}};
        } else if (argument != "--help" && argument != "-h" && argument != "--version") {
            return UsageError("Unknown option '" + argument + "'.");
        } else {
            // Only a known option that is not alone gets here, as in `a.bin --help`.
            return UsageError(argument + " takes no other argument.");
        }
    }
    // Checked after the loop, so in `a b --bad` the unknown option is reported, not the two
    // scenes.
    if (scenes.size() > 1)
        return UsageError("The editor opens one scene at most.");
    return {StartRequest::Kind::kEditor, scenes.empty() ? std::string() : scenes[0], {}};
}

}  // namespace velmoran
