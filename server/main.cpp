#include <cstdio>

// Placeholder: the stand-in service is built by its own issue.
int main() {
    std::fprintf(stderr, "trevanda-server: not built yet\n");
    return 1;
}
