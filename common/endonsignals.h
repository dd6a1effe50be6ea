// Ending a program from the signals that ask a process to end: SIGTERM (a
// service manager, kill, a run script), SIGINT (Ctrl-C) and SIGHUP (its
// terminal closed).
#pragma once

#include <functional>

class QObject;

// From now on SIGTERM, SIGINT and SIGHUP no longer end the process at once:
// the first of them, on the event loop (also a nested one: a dialog's, a
// box's, a menu's), dismisses every open popup and modal dialog, innermost
// first, so that the loops they run return, and then calls `quit`, which
// ends the program as its own quit command does. Later ones are taken and
// have no effect, also while the program tears down after its loop. A
// signal that was ignored when the process started (nohup, a background
// job of a script) stays ignored. Called once per process, with the
// program's main window or application object as the context that owns
// the watch.
void EndOnSignals(QObject* context, std::function<void()> quit);

// True once one of those signals has arrived, as soon as its handler ran,
// before the event loop has handled it: work that holds the event loop up
// for a while (a scan's refresh of a unit, command by command) asks it
// between its steps.
bool EndSignalArrived();
