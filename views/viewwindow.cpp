/*
 * Builds a fixed-size frame with the toolbar above one matrix, line or table view of a
 * VirtualSwitch, and relays messages between them. The switch's model signals either mark the view
 * for redraw or close the window. The view's connection requests and the results of the memory,
 * revert and rename dialogs are re-emitted with the switch pointer attached. Volume and mute
 * changes are passed on unchanged. Each dialog result is used only if guarded pointers show that
 * the window and the dialog survived the nested loop.
 */
#include "views/viewwindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/port.h"
#include "model/virtualswitch.h"
#include "common/nestedloop.h"
#include "common/programicon.h"
#include "views/commonview.h"
#include "views/confirmbox.h"
#include "views/lineview.h"
#include "views/matrixview.h"
#include "views/tableview.h"
#include "views/viewtoolbar.h"
#include "views/viewtype.h"

// Every dialog below runs a nested event loop (common/nestedloop.h) in which
// a monitor message can release this window: the dialog is hidden then and
// returns, and the window is freed only after its code has returned. The
// buttons' work is queued (NestedLoop::WhenIdle): no dialog runs inside a
// button's own handler, nor for a window released before it ran.
// Dialogs live on the heap as children of the window, and nothing is
// touched or emitted after exec() unless the window survived.

ViewWindow::ViewWindow(int viewType, VirtualSwitch* vswitch, QWidget* parent, const char* name,
                       Qt::WindowFlags flags)
    : QFrame(parent, flags), m_viewType(viewType), m_switch(vswitch)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    RegisterCTMetaType();
    // With no switch the window asks to close and builds neither toolbar nor view, so toolbar()
    // and view() then return null.
    if (!m_switch) {
        close();
        return;
    }
    updateCaption();

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("ViewWindowLayout"));
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(0);

    m_toolbar = new ViewToolbar(this, "viewtoolbar");
    m_viewFrame = new QFrame(this);
    m_viewFrame->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(m_viewFrame);
    // The inner margins equal the frame width, so the view starts just inside the sunken border
    // and does not cover it.
    frameLayout->setContentsMargins(m_viewFrame->frameWidth(), m_viewFrame->frameWidth(),
                                    m_viewFrame->frameWidth(), m_viewFrame->frameWidth());
    frameLayout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_viewFrame);

    // With a single output the save and load preset buttons are hidden; the revert button stays.
    if (m_switch->NumberOfOutputs() == 1) {
        m_toolbar->savePresetButton->hide();
        m_toolbar->loadPresetButton->hide();
    }

    // WizardViewType and any other value build no view, so m_view stays null and each later use
    // checks it first.
    switch (m_viewType) {
    case MatrixViewType: m_view = new MatrixView(m_switch, m_viewFrame, "MatrixView"); break;
    case LineViewType: m_view = new LineView(m_switch, m_viewFrame, "LineView"); break;
    case TableViewType: m_view = new TableView(m_switch, m_viewFrame, "TableView"); break;
    default: break;
    }
    if (m_view) {
        frameLayout->addWidget(m_view);
        m_view->show();
    }

    connect(m_switch, &VirtualSwitch::MadeConnection, this, &ViewWindow::Vs_MadeConnection);
    connect(m_switch, &VirtualSwitch::ChangedSize, this, &ViewWindow::Vs_ChangedSize);
    connect(m_switch, &VirtualSwitch::ChangedValidity, this, &ViewWindow::Vs_ChangedValidity);
    connect(m_switch, &VirtualSwitch::ChangedSwitchNumber, this, &ViewWindow::Vs_ChangedSwitchNumber);
    connect(m_switch, &VirtualSwitch::ChangedOutputPortName, this, &ViewWindow::Vs_ChangedOutputPortName);
    connect(m_switch, &VirtualSwitch::ChangedInputPortName, this, &ViewWindow::Vs_ChangedInputPortName);

    // The dialogs of these buttons run from the event loop, once no nested
    // loop runs, and only while the window still stands then.
    const auto whenIdle = [this](void (ViewWindow::*work)()) {
        // The outer lambda turns a member pointer into a click handler; each click queues that
        // member through NestedLoop::WhenIdle, with this as its context.
        return [this, work] { NestedLoop::WhenIdle(this, [this, work] { (this->*work)(); }); };
    };
    // The static_casts select the overloads without arguments, because saveToSwitch and
    // loadFromSwitch are also names of signals that take arguments.
    connect(m_toolbar->savePresetButton, &QPushButton::clicked, this,
            whenIdle(static_cast<void (ViewWindow::*)()>(&ViewWindow::saveToSwitch)));
    connect(m_toolbar->loadPresetButton, &QPushButton::clicked, this,
            whenIdle(static_cast<void (ViewWindow::*)()>(&ViewWindow::loadFromSwitch)));
    // Close needs no dialog, so it is connected directly instead of being queued.
    connect(m_toolbar->closeViewButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_toolbar->revertButton, &QPushButton::clicked, this,
            whenIdle(&ViewWindow::revertToPoweron));

    if (m_view) {
        connect(m_view, &CommonView::doConnection, this, &ViewWindow::viewMakeConnection);
        connect(m_view, &CommonView::doConnectionToAll, this, &ViewWindow::viewMakeConnectionToAll);
        connect(m_view, &CommonView::pleaseRenameInput, this, &ViewWindow::handleRenameInput);
        connect(m_view, &CommonView::pleaseRenameOutput, this, &ViewWindow::handleRenameOutput);
        // These two are signal-to-signal connections, so the view's volume and mute reports leave
        // this window as they came, without the switch.
        connect(m_view, &CommonView::viewVolumeChanged, this, &ViewWindow::vwVolumeChanged);
        connect(m_view, &CommonView::viewMuteChanged, this, &ViewWindow::vwMuteChanged);
    }

    // The size hint is taken after the toolbar and view are in place; setFixedSize pins both
    // minimum and maximum to it, so the window cannot be resized afterwards.
    const QSize size = sizeHint();
    resize(size);
    setFixedSize(size);
    updateGeometry();
}

void ViewWindow::updateCaption()
{
    setWindowIcon(ProgramIcon());
    setWindowTitle(QStringLiteral("%1 - %2").arg(m_switch->GetTitle(), ViewTypeName(m_viewType)));
    setFrameStyle(QFrame::WinPanel | QFrame::Raised);
}

void ViewWindow::closeEvent(QCloseEvent* event)
{
    // Only the first close is accepted and remembered, and every later close event is ignored;
    // several model signals calling close() therefore act once.
    if (m_closeAccepted) {
        event->ignore();
        return;
    }
    m_closeAccepted = true;
    event->accept();
}

void ViewWindow::switchDisappeared()
{
    close();
}

// This only flags the view, and drawing is left to the view; without a view it does nothing.
void ViewWindow::updateView()
{
    if (m_view)
        m_view->setRequireUpdate();
}

void ViewWindow::Vs_MadeConnection(int, int, CT)
{
    updateView();
}

void ViewWindow::Vs_ChangedSize(int, int)
{
    updateView();
}

void ViewWindow::Vs_ChangedValidity(bool valid)
{
    // Only a change to invalid closes the window; a change back to valid is ignored.
    if (!valid)
        switchDisappeared();
}

void ViewWindow::Vs_ChangedSwitchNumber(int)
{
    switchDisappeared();
}

void ViewWindow::Vs_ChangedOutputPortName(int)
{
    updateView();
}

void ViewWindow::Vs_ChangedInputPortName(int)
{
    updateView();
}

void ViewWindow::showNotImplemented(const QString& text)
{
    // The QPointer turns null if the box, a child of the window, is deleted during the nested
    // loop, and deleting a null pointer does nothing.
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    InNestedLoop([&] { return box->exec(); });
    delete box;
}

void ViewWindow::saveToFile()
{
    showNotImplemented(QStringLiteral("Save to file has not yet been implemented."));
}

void ViewWindow::loadFromFile()
{
    showNotImplemented(QStringLiteral("Load from file has not yet been implemented."));
}

bool ViewWindow::chooseMemory(const char* name, const QString& caption, const QString& prompt, int first,
                              int& memory)
{
    // self shows whether the window was destroyed during exec(), and dialog shows whether the
    // dialog itself was deleted.
    QPointer<ViewWindow> self(this);
    QPointer<QInputDialog> dialog = new QInputDialog(this);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(caption);
    dialog->setLabelText(prompt);
    dialog->setInputMode(QInputDialog::IntInput);
    // The range runs from first to 9 and opens on first, so save offers 1 to 9 and load offers 0
    // to 9.
    dialog->setIntRange(first, 9);
    dialog->setIntStep(1);
    dialog->setIntValue(first);
    const int result = InNestedLoop([&] { return dialog->exec(); });
    // If either one went away, memory is left untouched and the caller emits nothing.
    if (!self || !dialog)
        return false;
    // The value is read even when the dialog was cancelled, but the return value decides whether
    // it is used.
    memory = dialog->intValue();
    delete dialog;
    return result == QDialog::Accepted && m_switch;
}

void ViewWindow::saveToSwitch()
{
    if (!m_switch)
        return;
    // Location 0 holds the power-on matrix that "Default Matrix" loads; it
    // cannot be overwritten from here.
    int memory = 0;
    if (chooseMemory("memloc chooser", QStringLiteral("Save To Switch"),
                     QStringLiteral("Please select which switch memory location to save to (1-9)"), 1, memory))
        emit saveToSwitch(m_switch, memory);
}

void ViewWindow::loadFromSwitch()
{
    if (!m_switch)
        return;
    int memory = 0;
    if (chooseMemory("memloc chooser2", QStringLiteral("Load From Switch"),
                     QStringLiteral("Please select which switch memory location to load from (0-9)"), 0, memory))
        emit loadFromSwitch(m_switch, memory);
}

void ViewWindow::revertToPoweron()
{
    const bool confirmed = AskYesNoCancel(
        this, QStringLiteral("Revert To Default Matrix Configuration"),
        QStringLiteral("Are you sure you wish to revert the matrix to it's default state?  "
                       "This will connect ports 1->1, 2->2, etc..."));
    // Nothing is emitted unless the answer confirms and a switch is still set.
    if (confirmed && m_switch)
        emit revertToPowerOnState(m_switch);
}

void ViewWindow::viewMakeConnectionToAll(int input, CT type)
{
    if (m_switch)
        emit makeConnectionToAll(m_switch, input, type);
}

void ViewWindow::viewMakeConnection(int output, int input, CT type)
{
    if (m_switch)
        emit makeConnection(m_switch, output, input, type);
}

// Example: "ab<cd>" becomes "abcd". Eleven letters followed by an emoji make 13 UTF-16 units; a
// cut at 12 would end on the high surrogate, so the length drops to 11 and the emoji is dropped
// whole.
QString ViewWindow::CleanPortName(const QString& text)
{
    // Names are stored between the tags of the port-name file; an angle
    // bracket in one could end its element early and break the file.
    QString name = text;
    name.remove(QLatin1Char('<'));
    name.remove(QLatin1Char('>'));
    // Cut between characters: half of a pair (a character outside the
    // basic plane, such as an emoji) would be stored as U+FFFD.
    qsizetype length = std::min<qsizetype>(name.size(), 12);
    // The surrogate check applies only when something is cut; a name of 12 units or fewer is
    // returned whole, angle brackets aside.
    if (length < name.size() && name.at(length - 1).isHighSurrogate())
        --length;
    return name.left(length);
}

void ViewWindow::renamePort(bool output, int number)
{
    if (!m_switch)
        return;
    // Both lookups are cast to the shared Port base so that one pointer serves either side; a null
    // port means no dialog opens.
    Port* port = output ? static_cast<Port*>(m_switch->GetOutputPort(number))
                        : static_cast<Port*>(m_switch->GetInputPort(number));
    if (!port)
        return;
    QPointer<ViewWindow> self(this);
    QPointer<QInputDialog> dialog = new QInputDialog(this);
    dialog->setWindowTitle(output ? QStringLiteral("Rename Output") : QStringLiteral("Rename Input"));
    dialog->setLabelText(QStringLiteral("Enter a new name (12 characters)"));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextEchoMode(QLineEdit::Normal);
    // The dialog opens holding the port's current name, so confirming it without edits stores the
    // same name, cleaned.
    dialog->setTextValue(port->GetName());
    const int result = InNestedLoop([&] { return dialog->exec(); });
    if (!self || !dialog)
        return;
    // The text is cleaned before the dialog is deleted, because textValue() reads from the dialog.
    const QString name = CleanPortName(dialog->textValue());
    delete dialog;
    if (result != QDialog::Accepted || !m_switch)
        return;
    // The switch may have changed size meanwhile: the number is checked again.
    if (output)
        m_switch->SetOutputPortName(number, name);
    else
        m_switch->SetInputPortName(number, name);
}

void ViewWindow::handleRenameInput(int input)
{
    renamePort(false, input);
}

void ViewWindow::handleRenameOutput(int output)
{
    renamePort(true, output);
}
