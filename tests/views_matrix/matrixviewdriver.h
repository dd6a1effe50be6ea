// Test helpers for the matrix view: mouse events sent straight to the view,
// and a driver that answers the popup menus and message boxes the view
// opens in its nested event loops, one scripted step per menu or box.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidgetAction>

#include <functional>

#include "tests/common/connection_pictures.h"

namespace matrixtest {

inline void SendMouse(QWidget* view, QEvent::Type type, const QPoint& at, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button)
                                                                   : Qt::MouseButtons();
    QMouseEvent event(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &event);
}

inline void Click(QWidget* view, const QPoint& press, const QPoint& release,
                  Qt::MouseButton button)
{
    SendMouse(view, QEvent::MouseButtonPress, press, button);
    SendMouse(view, QEvent::MouseButtonRelease, release, button);
}

// Posted rather than sent: it arrives in whatever event loop runs next.
inline void PostClick(QWidget* view, const QPoint& at, Qt::MouseButton button)
{
    QCoreApplication::postEvent(view, new QMouseEvent(QEvent::MouseButtonPress, at,
                                                      view->mapToGlobal(at), button, button,
                                                      Qt::NoModifier));
    QCoreApplication::postEvent(view, new QMouseEvent(QEvent::MouseButtonRelease, at,
                                                      view->mapToGlobal(at), button,
                                                      Qt::NoButton, Qt::NoModifier));
}

inline void Move(QWidget* view, const QPoint& at)
{
    QMouseEvent event(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view, &event);
}

// Which of the connection pictures an item shows, told by its pixels.
inline QString IconTag(const QIcon& icon)
{
    const QString name = connectionpictures::PictureName(icon);
    return name.isEmpty() ? name : QLatin1Char('<') + name + QLatin1Char('>');
}

// One line per menu: items joined by "|", a separator as "-", a submenu's
// items in braces, a check mark as "(x)" or "( )", a widget as "[widget]".
inline QString Describe(const QMenu* menu)
{
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            items << QStringLiteral("-");
            continue;
        }
        if (qobject_cast<QWidgetAction*>(action)) {
            items << QStringLiteral("[widget]");
            continue;
        }
        QString item = IconTag(action->icon()) + action->text();
        if (action->isCheckable())
            item += action->isChecked() ? QStringLiteral("(x)") : QStringLiteral("( )");
        if (action->menu())
            item += QLatin1Char('{') + Describe(action->menu()) + QLatin1Char('}');
        items << item;
    }
    return items.join(QLatin1Char('|'));
}

// Finds an item by its texts along the submenus, such as
// {"Connect Ports -> Audio", "2. Out/User 2"}.
inline QAction* FindItem(const QMenu* menu, const QStringList& path)
{
    for (QAction* action : menu->actions()) {
        // "<kvm>Text" names an item by its icon too.
        const QString name = path.first().startsWith(QLatin1Char('<'))
                                 ? IconTag(action->icon()) + action->text()
                                 : action->text();
        if (name != path.first())
            continue;
        if (path.size() == 1)
            return action;
        return action->menu() ? FindItem(action->menu(), path.mid(1)) : nullptr;
    }
    return nullptr;
}

// Answers the menus and boxes that open while it runs, in order. A menu or
// box that opens after the script has run out is recorded and closed.
class UiDriver : public QObject {
public:
    using Step = std::function<void(QWidget*)>;

    UiDriver()
    {
        connect(&timer, &QTimer::timeout, this, &UiDriver::poll);
        timer.start(5);
    }

    void then(Step step) { steps << std::move(step); }

    // Steps for the usual answers.
    void describeAndClose()
    {
        then([this](QWidget* w) {
            if (auto* menu = qobject_cast<QMenu*>(w))
                menus << Describe(menu);
            w->close();
        });
    }
    void choose(const QStringList& path)
    {
        then([this, path](QWidget* w) {
            auto* menu = qobject_cast<QMenu*>(w);
            if (!menu) {
                unexpected << w->metaObject()->className();
                w->close();
                return;
            }
            menus << Describe(menu);
            QAction* action = FindItem(menu, path);
            if (!action)
                unexpected << QStringLiteral("no item ") + path.join(QStringLiteral("::"));
            // As a user's click does: the menu closes, then the item acts.
            menu->close();
            if (action)
                action->trigger();
        });
    }
    void answer(const QString& buttonText)
    {
        then([this, buttonText](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                unexpected << w->metaObject()->className();
                w->close();
                return;
            }
            boxes << box->text();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == buttonText) {
                    button->click();
                    return;
                }
            unexpected << QStringLiteral("no button ") + buttonText;
            box->reject();
        });
    }

    QStringList menus;
    QStringList boxes;
    QStringList unexpected;
    int pending() const { return int(steps.size()); }

private:
    void poll()
    {
        QWidget* w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == handled)
            return;
        handled = w;
        if (steps.isEmpty()) {
            if (auto* menu = qobject_cast<QMenu*>(w))
                unexpected << QStringLiteral("menu ") + Describe(menu);
            else
                unexpected << w->metaObject()->className();
            w->close();
            return;
        }
        // Run from a timer of its own: the step may open nested event loops
        // (a box, an event pump) in which this poll must go on.
        const Step step = steps.takeFirst();
        const QPointer<QWidget> target(w);
        QTimer::singleShot(0, this, [step, target] {
            if (target)
                step(target);
        });
    }

    QTimer timer;
    QList<Step> steps;
    QPointer<QWidget> handled;
};

}  // namespace matrixtest
