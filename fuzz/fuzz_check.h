#pragma once

// Checks inside fuzz targets: a broken property prints what broke and aborts, which libFuzzer
// reports as a crash and keeps the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(condition, what)                                                     \
    do {                                                                                \
        if (!(condition)) {                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", __FILE__, __LINE__, \
                         #condition, std::string(what).c_str());                        \
            std::abort();                                                               \
        }                                                                               \
    } while (false)
