// Asks for the dotted address of a remote monitor. Only a whole address of
// four numbers 0..255 without leading zeros is taken, which is the same
// text the socket later reports as its peer, so requests find their link.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QRegularExpressionValidator;

class IPDialog : public QDialog {
    Q_OBJECT
public:
    explicit IPDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                      Qt::WindowFlags flags = {});

    // The accepted address; empty until "&Ok" took one.
    QString GetAddress() const;

public slots:
    virtual void OkClicked();

private:
    QRegularExpressionValidator* validator = nullptr;
    QLineEdit* addressEdit = nullptr;
    QString address;
};
