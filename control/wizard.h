// The web-server settings dialog of one switch unit: reads the unit's
// address, mask, gateway and time-out through its monitor (message 20,
// answered by 05) and sends back the values the user changed.
#pragma once

#include <QDialog>
#include <QString>

class BaseSwitchView;
class MonitorHub;
class QLabel;
class QLineEdit;
class QPushButton;

class Wizard : public QDialog {
    Q_OBJECT
public:
    // Answers come from mainWindow and requests go to it; it may be null,
    // then nothing is sent or received. The host "Local" names the local
    // monitor, "127.0.0.1". Sends the read request at once.
    Wizard(MonitorHub* mainWindow, const QString& host, int comport, int switchNumber,
           QWidget* parent = nullptr, const char* name = nullptr);
    ~Wizard() override;

    QString host() const { return m_host; }
    int comport() const { return m_comport; }
    int switchNumber() const { return m_switchNumber; }

    QLineEdit* addressField() const { return m_address; }
    QLineEdit* maskField() const { return m_mask; }
    QLineEdit* gatewayField() const { return m_gateway; }
    QLineEdit* timeoutField() const { return m_timeout; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* submitButton() const { return m_submitButton; }
    QPushButton* readButton() const { return m_readButton; }
    QPushButton* okButton() const { return m_okButton; }

public slots:
    void keyChanged(const QString& text);
    void key2Changed(const QString& text);
    void key3Changed(const QString& text);
    void key4Changed(const QString& text);
    // OK: submits, then ends the run.
    void accept() override;
    // Read: asks the unit's monitor for the current settings.
    void next();
    // Submit: sends the fields the user changed (UserChanged).
    void back();
    // A monitor line s1 from host s2; takes only 05 answers of this host.
    void RxWebInfo(QString s1, QString s2);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildSettingsPage();
    void BuildButtonRow();
    QString SettingsToSend();

    // One field of the page, what the unit last said for it and what the
    // user did to it.
    struct FieldState {
        QLineEdit* field = nullptr;
        // The value the last answer carried for it, cut to the field's
        // length as the field shows it: an over-long value is not sent back
        // unless edited. Null until an answer carried one; an empty text is
        // a value read.
        QString lastRead;
        // Typed into by the user since an answer last filled it.
        bool typed = false;
        // Its text went out with a Submit since the user last typed.
        bool sent = false;
    };
    enum { kAddress, kMask, kGateway, kTimeout, kFieldCount };

    // Whether the field holds a value the user wants the unit to take: one
    // typed that differs from what the unit was last read to have. Only
    // such a field is sent, and an answer does not overwrite it until it
    // has been sent.
    static bool UserChanged(const FieldState& state);

    BaseSwitchView* m_view = nullptr;
    FieldState m_fields[kFieldCount];
    QWidget* m_settingsPage = nullptr;
    QLabel* m_title = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_mask = nullptr;
    QLineEdit* m_gateway = nullptr;
    QLineEdit* m_timeout = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_submitButton = nullptr;
    QPushButton* m_readButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QString m_host;
    int m_switchNumber;
    int m_comport;
};
