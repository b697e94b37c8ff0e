// Prints the value of each environment variable it is named, one a line ("-" for one not set), so
// that tests see what environment a started program gets, on every platform.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* value = std::getenv(argv[i]);
        std::printf("%s\n", value != nullptr ? value : "-");
    }
    return 0;
}
