// Ending a program from the signals that ask a process to end: SIGTERM (a
// service manager, kill, a run script), SIGINT (Ctrl-C) and SIGHUP (its
// terminal closed).
//
// Any thread of the process may take such a signal, at any moment. Where
// each part of the rule lives:
//   - the handler (here) sets a lock-free atomic flag and writes to a pipe
//     that stays readable from then on; nothing else happens in it;
//   - the event loop, nested ones included, learns of it from that pipe and
//     calls the program's quit (EndOnSignals below);
//   - work that holds the event loop up asks the flag between its steps
//     (EndSignalArrived: the monitor's scans and requests,
//     monitor/switchmonitor_scans.cpp and _requests.cpp, and its writes,
//     monitor/switchmonitor_ports.cpp);
//   - every wait of that work polls the pipe beside what it waits for, so
//     that a signal taken by another thread, or just before the wait began,
//     still ends it at once (EndSignalDescriptor: the monitor's pauses in
//     monitor/switchmonitor_ports.cpp, its read windows in
//     monitor/win32comport.cpp, over platform::SleepMs and
//     platform::WaitSerialInput).
#pragma once

#include <functional>

class QObject;

// From now on SIGTERM, SIGINT and SIGHUP no longer end the process at once:
// the first of them, on the event loop (also a nested one: a dialog's, a
// box's, a menu's), calls `quit`, which ends the program as its own quit
// command does. Later ones are taken and have no effect, also while the
// program tears down after its loop. A signal that was ignored when the
// process started (nohup, a background job of a script) stays ignored.
// Called once per process, with the program's main window or application
// object as the context that owns the watch.
//
// Open dialogs, boxes and menus need nothing of their own, as long as
// `quit` ends in the application's quit (directly, or through the last
// window's close; a dialog with a parent keeps no last window open): that
// closes every modal dialog, innermost first, and every other window,
// popups included, before it ends the event loops, so each nested loop
// returns as if its window had been closed (a dialog rejected, a box with
// its escape button, a menu with no action).
void EndOnSignals(QObject* context, std::function<void()> quit);

// True once one of those signals has arrived, as soon as its handler ran,
// before the event loop has handled it: work that holds the event loop up
// for a while (a scan's refresh of a unit, command by command) asks it
// between its steps.
bool EndSignalArrived();

// A descriptor that turns readable when the first of those signals arrives
// and stays readable for the rest of the process: a wait that polls it ends
// on the signal whichever thread took it and whenever it came. -1 when the
// system gives no pipe.
int EndSignalDescriptor();
