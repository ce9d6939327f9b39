#pragma once

// <windows.h> as the program includes it: lean (WIN32_LEAN_AND_MEAN), and without the min and
// max macros, which would hide std::min and std::max.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
