// kavori_assemble --data DIR [--package FILE] [--index FILE] [--catalogue FILE]
// Builds the embedded documents from the field's sources; a defective source stops the build
// with the file and the mistake.
#include "assemble.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// Written beside the target and renamed over it, so an interrupted build never leaves half a
// document that a later build would take as up to date.
bool write_file(const std::string& path, const std::string& content) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    std::string data, package, index, catalogue;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view opt = argv[i];
        std::string* slot = opt == "--data"        ? &data
                            : opt == "--package"   ? &package
                            : opt == "--index"     ? &index
                            : opt == "--catalogue" ? &catalogue
                                                   : nullptr;
        if (!slot) {
            std::fprintf(stderr, "kavori_assemble: unknown option %s\n", argv[i]);
            return 2;
        }
        *slot = argv[i + 1];
    }
    if (data.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: kavori_assemble --data DIR [--package FILE] [--index FILE] [--catalogue FILE]\n");
        return 2;
    }
    auto sources = assemble::read_sources(data);
    if (!sources) {
        std::fprintf(stderr, "kavori_assemble: %s\n", sources.error().c_str());
        return 1;
    }
    struct Job {
        const std::string& path;
        std::string (*build)(const assemble::Sources&);
    };
    for (const Job& job : {Job{package, assemble::package_document}, Job{index, assemble::index_document},
                           Job{catalogue, assemble::catalogue_document}}) {
        if (job.path.empty()) continue;
        if (!write_file(job.path, job.build(*sources))) {
            std::fprintf(stderr, "kavori_assemble: cannot write %s\n", job.path.c_str());
            return 1;
        }
    }
    return 0;
}
