// Allocation check of both roles: a null pointer only prints a warning
// naming the source and line; the caller decides what follows.
#pragma once

#include <QtGlobal>

inline bool CheckPtr(const void* p, const char* file, int line)
{
    if (!p)
        qWarning("In file %s, line %d: Out of memory", file, line);
    return p != nullptr;
}
