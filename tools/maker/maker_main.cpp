// intro-maker: the maker page's one program, in which the asset generator, the content packer
// and the program packer are each their own tool's main, chosen by the first argument, so
// that the page carries one runtime for the three.
// Usage: intro-maker (assetgen | assetpack | exepack) ARGUMENTS...
#include <cstdio>
#include <cstring>

int assetgen_main(int argc, char** argv);
int assetpack_main(int argc, char** argv);
int exepack_main(int argc, char** argv);

int main(int argc, char** argv)
{
    struct Tool {
        const char* name;
        int (*main)(int argc, char** argv);
    };
    static const Tool TOOLS[] = {
        {"assetgen", assetgen_main}, {"assetpack", assetpack_main}, {"exepack", exepack_main}};
    for (const Tool& tool : TOOLS) {
        if (argc > 1 && std::strcmp(argv[1], tool.name) == 0) return tool.main(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "usage: intro-maker (assetgen | assetpack | exepack) ARGUMENTS...\n");
    return 2;
}
