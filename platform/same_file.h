#pragma once

#include <string>

namespace velmoran {

// True when both paths name one existing file, also through hard or symbolic links. False
// when either does not exist or cannot be looked at.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace velmoran
