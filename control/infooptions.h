// The information options of pellor2, "--help" and "--version": answered
// before either role starts.
#pragma once

// When the first argument is exactly "--help" or "--version", prints the
// usage or the version to standard output and returns true: the caller
// then ends with status 0, having started no role, opened no port and
// started no process. Any other command line returns false.
bool AnswerInfoOption(int argc, char** argv);
