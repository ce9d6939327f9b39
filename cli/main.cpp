// velmoran-cli's entry: the program's standard output and error and its file layer, handed to
// Run with the arguments as UTF-8.

#include <iostream>

#include "cli/command.h"
#include "cli/output.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifdef _WIN32
#include <windows.h>

#include "cli/console.h"

// Windows: arguments as UTF-16, turned into UTF-8 here; output through ConsoleBuffer.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args = velmoran::cli::Utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const auto& arg : args)
        pointers.push_back(arg.c_str());
    velmoran::cli::ConsoleBuffer out_buffer(::GetStdHandle(STD_OUTPUT_HANDLE));
    velmoran::cli::ConsoleBuffer err_buffer(::GetStdHandle(STD_ERROR_HANDLE));
    std::ostream out(&out_buffer);
    std::ostream err(&err_buffer);
    err << std::unitbuf;
    velmoran::cli::Context context{velmoran::Env::Default(), out, err};
    int code = velmoran::cli::Run(argc, pointers.data(), context);
    out.flush();
    return code;
}
#else
int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Large blocks (key arrays, buffers) go back to the system as soon as they are freed. Left
    // to itself, glibc raises its mmap threshold at the first free of a large block and then
    // keeps up to twice as much freed memory in its heap: 16 MB more at the peak of a merge of
    // three scenes of a million records.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    // Standard output through a buffer that keeps the error of a failed write.
    velmoran::cli::FdOutputBuffer stdout_buffer(1);
    std::ostream out(&stdout_buffer);
    velmoran::cli::Context context{velmoran::Env::Default(), out, std::cerr};
    return velmoran::cli::Run(argc, argv, context);
}
#endif
