// How the monitor shows a message line it sends on its terminal.
#pragma once

#include <QString>

// The line without its closing CR LF, every other control character shown
// as an escape ("\r", "\n", "\t", "\xHH") and a backslash doubled, so that a
// CR inside a line (a unit's version text ends in one) cannot send the
// terminal's cursor back over what was printed.
QString TerminalTraceText(const QString& message);
