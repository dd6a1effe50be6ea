/*
 * Builds a small fixed-size dialog holding one address field and Ok and Cancel buttons. The
 * field's validator lets typing go only as far as the address pattern allows. OkClicked runs the
 * same validator again on the whole text, and only an Acceptable result is stored in address and
 * accepts the dialog. GetAddress therefore returns either an empty text or a complete address.
 * Cancel rejects without touching address.
 */
#include "control/ipdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "common/nestedloop.h"

namespace {

// Four numbers 0..255 without leading zeros: exactly the text a socket
// writes for the peer's address.
const char* const kAddressPattern =
    R"(^(\d|[1-9]\d|1\d\d|2[0-4]\d|25[0-5])\.(\d|[1-9]\d|1\d\d|2[0-4]\d|25[0-5])\.)"
    R"((\d|[1-9]\d|1\d\d|2[0-4]\d|25[0-5])\.(\d|[1-9]\d|1\d\d|2[0-4]\d|25[0-5])$)";

} // namespace

IPDialog::IPDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);

    // Owned by the dialog and shared by the line edit and OkClicked, so the check while typing and
    // the check on Ok use one pattern.
    validator = new QRegularExpressionValidator(
        QRegularExpression(QString::fromLatin1(kAddressPattern)), this);

    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* entry = new QWidget(this);
    entry->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    auto* entryLayout = new QVBoxLayout(entry);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(tr("Enter Host IP Address:"), entry);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    addressEdit = new QLineEdit(entry);
    addressEdit->setValidator(validator);
    entryLayout->addWidget(label);
    entryLayout->addWidget(addressEdit);

    auto* buttons = new QWidget(this);
    buttons->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(6);
    auto* okButton = new QPushButton(tr("&Ok"), buttons);
    auto* cancelButton = new QPushButton(tr("&Cancel"), buttons);
    buttonsLayout->addWidget(okButton);
    buttonsLayout->addWidget(cancelButton);

    layout->addWidget(entry);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(buttons);

    connect(okButton, &QPushButton::clicked, this, &IPDialog::OkClicked);
    // A cancelled dialog keeps whatever address was accepted before, which is empty on first use.
    connect(cancelButton, &QPushButton::clicked, this, &IPDialog::reject);

    setWindowTitle(tr("New Connection"));
    // The dialog keeps the size its contents need: an unactivated layout
    // would leave the minimum at 0 by 0.
    layout->activate();
    // Fixing the maximum at the activated minimum keeps the dialog from being resized larger than
    // its contents.
    setMaximumSize(minimumSize());
}

QString IPDialog::GetAddress() const
{
    return address;
}

void IPDialog::OkClicked()
{
    QString text = addressEdit->text();
    // validate takes the text and the cursor by reference, hence the local copies; pos 0 is only a
    // placeholder.
    int pos = 0;
    // Intermediate is not enough here, even though the field allowed it while typing: for example
    // "192.168.1" or an empty field.
    if (validator->validate(text, pos) == QValidator::Acceptable) {
        address = text;
        accept();
        return;
    }
    // The dialog stays open after the warning, so the user can correct the text and press Ok
    // again.
    InNestedLoop([this] {
        return QMessageBox::warning(this, tr("Invalid Host Address"), tr("Invalid Host Address Entered"));
    });
}
