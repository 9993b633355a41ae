#pragma once
// What a piece of the game prints on standard output, where its messages go.

#include <unistd.h>

#include <cstdio>
#include <string>

// Runs `action` with standard output sent to a scratch file and returns
// what it printed.
template <typename Action>
std::string printedBy(Action action) {
    fflush(stdout);
    FILE* capture = tmpfile();
    if (capture == nullptr) return "(standard output could not be captured)";
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(capture), STDOUT_FILENO);
    action();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    rewind(capture);
    char buffer[512];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, capture)) > 0) text.append(buffer, count);
    fclose(capture);
    return text;
}
