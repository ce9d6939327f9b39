// Editing sessions in the editor: the input is read as a user's events (see
// tests/editor/random_session.h for what each byte means and what is checked after every
// event), played against an editor over a window without a toolkit, with its files in memory
// and faults of the file layer during saves.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "random_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmoran::testing::RandomSession session;
    const std::string broken =
        session.Run(std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(broken.empty(), broken);
    return 0;
}
