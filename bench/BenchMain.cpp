// engine_bench: figures of the engine, printed as "name: value" lines with the
// measured figure last. The first argument names the command.
#include <cstdio>
#include <cstring>

#include "BenchCommands.h"

int main(int argc, char** argv) {
    struct Command {
        const char* name;
        int (*run)(int, char**);
    };
    const Command commands[] = {
        {"scan", BenchScan},
        {"dump", BenchDump},
        {"list", BenchList},
        {"search", BenchSearch},
        {"recover", BenchRecover},
        {"scale", BenchScale},
        {"request", BenchRequest},
    };
    for (const Command& c : commands)
        if (argc > 1 && std::strcmp(argv[1], c.name) == 0) return c.run(argc, argv);
    std::fprintf(stderr, "usage: engine_bench scan <L> quick|deep | dump <L> quick|deep OUT.tsv | list [ENTRIES] | list <L> PATH | search [ROWS] [PATTERN] | search <L> PATTERN | recover <L> quick|deep OUT [--deleted-only] | scale [ROWS] [BIGGEST] | request <L> ntfs|fat32 [COUNT]\n");
    return 2;
}
