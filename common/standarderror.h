// Failures and start-up notes that a user reads where the program's
// standard error goes: the terminal, or the journal of a service.
#pragma once

#include <QString>

// Writes text as one line to standard error at once (a service's journal
// gets it even if the program ends right after).
void SayOnStandardError(const QString& text);
