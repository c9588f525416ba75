#include "app/app.hpp"

#include "qo/support/panic.hpp"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    try {
        return kavori::app_main(args);
    } catch (const qo::Panic& p) {
        // A defect on the main thread ends the program with its message.
        std::fprintf(stderr, "kavori: %s\n", p.what());
        return 101;
    }
}
