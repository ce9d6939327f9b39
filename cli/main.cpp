#include <iostream>

#include "cli/command.h"
#include "cli/output.h"

int main(int argc, char** argv) {
#ifdef _WIN32
    std::ostream& out = std::cout;
#else
    // Standard output through a buffer that keeps the error of a failed write.
    velmoran::cli::FdOutputBuffer stdout_buffer(1);
    std::ostream out(&stdout_buffer);
#endif
    velmoran::cli::Context context{velmoran::Env::Default(), out, std::cerr};
    return velmoran::cli::Run(argc, argv, context);
}
