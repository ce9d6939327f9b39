// Reading the editor's command line.

#include "editor/start_arguments.h"

namespace velmoran {

StartRequest ReadStartArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return {};
    if (arguments.size() > 1)
        return {StartRequest::Kind::kUsageError, {}};
    if (arguments[0] == "--version")
        return {StartRequest::Kind::kVersion, {}};
    return {StartRequest::Kind::kEditor, arguments[0]};
}

}  // namespace velmoran
