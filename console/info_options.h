// The information options of lintrop, "--help" and "--version": answered
// before the console touches its terminal or a port.
#pragma once

#include <cstdio>

// When the first argument is exactly "--help" or "--version", writes the
// usage or the version to `out` and returns true: the caller then ends with
// status 0. Any other command line returns false (the console takes no
// arguments and ignores them).
bool AnswerInfoOption(int argc, char** argv, std::FILE* out);
