#include <iostream>

#include "cli/command.h"

int main(int argc, char** argv) {
    velmoran::cli::Context context{velmoran::Env::Default(), std::cout, std::cerr};
    int code = velmoran::cli::Run(argc, argv, context);
    std::cout.flush();
    return code;
}
