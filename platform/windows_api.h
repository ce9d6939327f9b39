#pragma once

// <windows.h> as the program includes it: without the min and max macros, which would hide
// std::min and std::max, and without the parts of the API it never uses.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
