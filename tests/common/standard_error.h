// What a piece of a test wrote to standard error.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include <unistd.h>

// What run wrote to standard error (also from a child process it forks).
inline std::string StandardErrorOf(const std::function<void()>& run)
{
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    if (!capture)
        return "(no capture file)";
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(capture);
    char chunk[256];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, capture)) > 0;)
        text.append(chunk, n);
    std::fclose(capture);
    return text;
}
