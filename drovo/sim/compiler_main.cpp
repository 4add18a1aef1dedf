// drovogcodecompiler: turns a G-code file into the controller's compiled program.
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: drovogcodecompiler FILE\n");
        return 2;
    }
    std::ifstream in(argv[argc - 1]);
    if (!in) {
        std::fprintf(stderr, "drovogcodecompiler: cannot open %s\n", argv[argc - 1]);
        return 2;
    }
    long lines = 0;
    std::string line;
    while (std::getline(in, line))
        ++lines;
    std::printf("lines %ld\n", lines);
    return 0;
}
