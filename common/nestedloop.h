// The one rule for nested event loops in the control program and its views:
// no widget is freed while its own code is still running below a loop, and
// no work queued for a widget runs once that widget is gone for the user.
//
// A menu, dialog, box, drag or event pump runs a loop of its own inside the
// code that opened it, and Qt carries out a deferred deletion in whatever
// loop runs next, even one opened inside the handler of the widget being
// deleted. What keeps that from happening, and where it lives:
//   - a menu item, a button or a slider does not open a dialog, box or menu
//     or pump events inside Qt's handler that called it: menu items do their
//     work once the menu's loop has returned (ExecChildMenu,
//     common/childmenu.h); buttons and line-view drops queue theirs through
//     WhenIdle below (the view toolbar's in views/viewwindow.cpp, the drop
//     menu in views/lineviewmenus.cpp);
//   - every nested loop of the program runs inside a NestedLoop (here;
//     InNestedLoop for a dialog or box), and an object that goes while one
//     runs goes through Release: it is hidden at once and freed only when
//     the outermost of those loops has returned (a switch view's Retire,
//     views/baseswitchview.cpp; a widget deleted while its drag runs,
//     views/dragsession.cpp);
//   - queued work checks its widget when it runs, not when it was queued
//     (WhenIdle), and a released switch view neither sends a request nor
//     acts on the monitor's lines (BaseSwitchView::Send and Dispatch).
#pragma once

#include <functional>

class QObject;

class NestedLoop {
public:
    // Enter it on the stack right before the loop runs (exec(), a pump).
    NestedLoop();
    ~NestedLoop();
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;

    static bool Running();

    // `object` is gone for the user: a widget is hidden at once with every
    // menu, dialog and box it holds (which ends their loops), and it is
    // freed (deleteLater) once no nested loop runs, which with none running
    // is at once.
    static void Release(QObject* object);
    // True while `object` or one of its parents waits to be freed.
    static bool IsReleased(const QObject* object);

    // Runs `work` from the event loop once no nested loop runs; nothing
    // when `context` is gone or released by then.
    static void WhenIdle(QObject* context, std::function<void()> work);
};

// Runs `loop` (a dialog's exec(), a static message box) inside a
// NestedLoop and returns what it returns.
template <typename Loop>
auto InNestedLoop(Loop&& loop)
{
    NestedLoop guard;
    return loop();
}
