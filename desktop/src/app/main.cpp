#include "app/launch.hpp"

#include "qo/support/panic.hpp"

#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Every figure is rasterised into buffers of a megabyte or two. Left to its defaults, malloc
    // maps each one afresh and hands it back when it is freed, so every figure pays a page fault
    // per 4 KiB twice over, which costs more than drawing it. Kept in the heap, they are reused.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    std::vector<std::string> args(argv, argv + argc);
    try {
        return kavori::app_main(args);
    } catch (const qo::Panic& p) {
        // A defect on the main thread ends the program with its message.
        std::fprintf(stderr, "kavori: %s\n", p.what());
        return 101;
    }
}
