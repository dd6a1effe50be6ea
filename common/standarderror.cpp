/*
 * Prints text to standard error in the local 8-bit encoding.
 */
#include "common/standarderror.h"

#include <cstdio>

void SayOnStandardError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}
