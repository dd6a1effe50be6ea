#include "monitor/smgui.h"

#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "model/switchstatetext.h"
#include "ui_ismgui.h"

namespace {

// The first entry that equals text, else the first that begins with it,
// ignoring case; null when none. An entry equal to the text wins, so that
// "127.0.0.1" never takes the entry of "127.0.0.12".
QListWidgetItem* FindEntry(const QListWidget* list, const QString& text)
{
    for (const Qt::MatchFlag mode : {Qt::MatchFixedString, Qt::MatchStartsWith}) {
        const QList<QListWidgetItem*> found = list->findItems(text, mode);
        if (!found.isEmpty())
            return found.first();
    }
    return nullptr;
}

} // namespace

SmGui::SmGui(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags), form(std::make_unique<Ui::ismgui>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    form->setupUi(this);
    // Each list sits at the top of its group box.
    form->connectionsBoxLayout->setAlignment(Qt::AlignTop);
    form->switchBoxLayout->setAlignment(Qt::AlignTop);
    // The frame is placed by hand, outside any layout of the window: it
    // keeps the form's size unless its titles and buttons need more room
    // (wider fonts than the form was drawn for).
    form->mainframe->layout()->activate();
    form->mainframe->resize(form->mainframe->size().expandedTo(form->mainframe->minimumSizeHint()));
    setWindowTitle(QStringLiteral("QNL Switch Monitor v1.0"));
    // The buttons are wired once the event loop runs.
    QTimer::singleShot(0, this, &SmGui::Init);
}

SmGui::~SmGui() = default;

QString SmGui::SwitchEntryText(const QString& stateText)
{
    const SwitchState state = SwitchStateFromText(stateText);
    // Outputs before inputs.
    return QStringLiteral("COM%1 - Switch %2 - Size: %3x%4")
        .arg(state.GetComport())
        .arg(state.GetSwitchNumber())
        .arg(state.GetNumberOfOutputs())
        .arg(state.GetNumberOfInputs());
}

QSize SmGui::SizeShowingFrame(const QSize& wanted) const
{
    const QRect frame = form->mainframe->geometry();
    QSize size = wanted;
    if (frame.width() > wanted.width())
        size.setWidth(frame.right() + 1);
    if (frame.height() > wanted.height())
        size.setHeight(frame.bottom() + 1);
    return size;
}

void SmGui::Init()
{
    connect(form->close, &QPushButton::clicked, this, &SmGui::CloseConnection);
    connect(form->Quit, &QPushButton::clicked, this, &SmGui::QuitApplication);
}

void SmGui::AddSwitchToList(QString stateText)
{
    const QString entry = SwitchEntryText(stateText);
    if (!FindEntry(form->switchbox, entry))
        form->switchbox->addItem(entry);
}

void SmGui::AddConnectionToList(QString address)
{
    form->connectionsbox->addItem(address);
}

void SmGui::RemoveSwitchFromList(QString stateText)
{
    delete FindEntry(form->switchbox, SwitchEntryText(stateText));
}

void SmGui::RemoveConnectionFromList(QString address)
{
    delete FindEntry(form->connectionsbox, address);
}
