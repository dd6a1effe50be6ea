#include "control/guiconfig.h"

#include "views/viewtype.h"

IGuiConfig::IGuiConfig(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    // The form names the dialog "IGuiConfig" only when the creator gave none.
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    setupUi(this);
    // Each group's column of buttons stands at the top of its box.
    ButtonGroup4Column->setAlignment(Qt::AlignTop);
    ButtonGroup6Column->setAlignment(Qt::AlignTop);
    ButtonGroup4Column->setObjectName(QString());
    ButtonGroup6Column->setObjectName(QString());
}

GuiConfig::GuiConfig(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : IGuiConfig(parent, name, modal, flags)
{
}

void GuiConfig::SetValues(bool remoteOnly, const QList<int>& viewTypes)
{
    (remoteOnly ? ro : lnr)->setChecked(true);
    matrix->setChecked(viewTypes.contains(MatrixViewType));
    line->setChecked(viewTypes.contains(LineViewType));
    table->setChecked(viewTypes.contains(TableViewType));
}

bool GuiConfig::IsRemoteOnly() const
{
    return ro->isChecked();
}

QList<int> GuiConfig::GetDefaultViews() const
{
    QList<int> views;
    if (matrix->isChecked())
        views << MatrixViewType;
    if (line->isChecked())
        views << LineViewType;
    if (table->isChecked())
        views << TableViewType;
    return views;
}
