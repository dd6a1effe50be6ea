// Descriptors 0, 1 and 2 held open from the first line of main on. A program
// started with one of them closed (`prog <&-`, some launchers and service
// managers) would otherwise hand that number to the first thing it opens: a
// serial port that becomes descriptor 0 feeds the line's bytes in as keys,
// one that becomes 1 or 2 gets every line of text written to the console.
#pragma once

namespace platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (read-only
// for 0, write-only for 1 and 2). Call it before anything else opens a file,
// socket or device. When one stays closed, says why on standard error (as far
// as that is open), naming the program, and returns false: the program then
// ends rather than let the next open take the number.
bool OpenStandardDescriptors(const char* program);

} // namespace platform
