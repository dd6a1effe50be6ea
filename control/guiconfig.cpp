/*
 * Builds the configuration dialog from its designed form and moves values between the caller and
 * its controls: SetValues fills the mode buttons and view boxes, and IsRemoteOnly and
 * GetDefaultViews read them back.
 */
#include "control/guiconfig.h"

#include <QCheckBox>
#include <QRadioButton>

#include "ui_iguiconfig.h"
#include "views/viewtype.h"

IGuiConfig::IGuiConfig(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    // The form names the dialog "IGuiConfig" only when the creator gave none.
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    // The form object is local; only the pointers copied below outlive it, and the widgets they
    // point at belong to the dialog.
    Ui::IGuiConfig form;
    form.setupUi(this);
    IGuiConfigLayout = form.IGuiConfigLayout;
    Layout22 = form.Layout22;
    ButtonGroup4 = form.ButtonGroup4;
    lnr = form.lnr;
    ro = form.ro;
    ButtonGroup6 = form.ButtonGroup6;
    line = form.line;
    matrix = form.matrix;
    table = form.table;
    Layout1 = form.Layout1;
    buttonOk = form.buttonOk;
    buttonCancel = form.buttonCancel;
    // Each group's column of buttons stands at the top of its box; the
    // columns carry no name of their own.
    for (QVBoxLayout* column : {form.ButtonGroup4Column, form.ButtonGroup6Column}) {
        column->setAlignment(Qt::AlignTop);
        column->setObjectName(QString());
    }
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
    // The order is fixed whatever SetValues got: {3, 1} reads back as {1, 3}, and no box checked
    // gives an empty list.
    if (matrix->isChecked())
        views << MatrixViewType;
    if (line->isChecked())
        views << LineViewType;
    if (table->isChecked())
        views << TableViewType;
    return views;
}
