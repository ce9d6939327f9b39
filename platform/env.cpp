// What every file layer shares: reading a whole file.

#include "platform/env.h"

namespace velmoran {

std::string ReadWholeFile(Env& env, const std::string& path) {
    auto file = env.Open(path, OpenMode::kReadOnly);
    std::string bytes(file->Size(), '\0');
    if (!bytes.empty())
        file->Read(bytes.data(), bytes.size());
    file->Close();
    return bytes;
}

}  // namespace velmoran
