// The two role starts of pellor2; each runs its event loop and returns its
// result as the program's exit code.
#pragma once

int StartControlProgram(int argc, char** argv);
int StartMonitor(int argc, char** argv);
