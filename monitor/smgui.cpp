#include "monitor/smgui.h"

// Placeholder until the window's form lands.
SmGui::SmGui(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

QString SmGui::SwitchEntryText(const QString&) { return {}; }
void SmGui::Init() {}
void SmGui::AddSwitchToList(QString) {}
void SmGui::AddConnectionToList(QString) {}
void SmGui::RemoveSwitchFromList(QString) {}
void SmGui::RemoveConnectionFromList(QString) {}
