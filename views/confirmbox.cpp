/*
 * Builds the views' warning box with Yes, No and Cancel, runs its exec through InNestedLoop, and
 * reads the answer only when both the parent and the box are still alive afterwards.
 */
#include "views/confirmbox.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "common/nestedloop.h"

bool AskYesNoCancel(QWidget* parent, const QString& caption, const QString& text)
{
    QPointer<QWidget> owner(parent);
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::NoButton, parent);
    QPushButton* yes = box->addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box->addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(no);
    box->setEscapeButton(cancel);
    InNestedLoop([&] { return box->exec(); });
    // Either pointer is null when the parent, and the box with it, was deleted while the box was
    // open; the box is then never touched again.
    if (!owner || !box)
        return false;
    const bool confirmed = box->clickedButton() == yes;
    delete box;
    return confirmed;
}
