// xmrender --info FILE
//
// Tells the facts of an Extended Module file as one JSON object. Exit codes: 0 done, 1 the
// file does not load, 2 usage error.
#include <cstdio>
#include <cstring>

#include "module_info.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: xmrender --info FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--info") == 0) return print_module_info(argv[2]);
    return usage();
}
