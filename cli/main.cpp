// velmoran-cli's entry: the program's standard output and error and its file layer, handed to
// Run with the arguments as UTF-8.

#include <iostream>

#include "cli/command.h"
#include "cli/output.h"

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
    // Standard output through a buffer that keeps the error of a failed write.
    velmoran::cli::FdOutputBuffer stdout_buffer(1);
    std::ostream out(&stdout_buffer);
    velmoran::cli::Context context{velmoran::Env::Default(), out, std::cerr};
    return velmoran::cli::Run(argc, argv, context);
}
#endif
