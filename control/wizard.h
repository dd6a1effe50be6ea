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
    // Submit: sends the fields that differ from the last values read.
    void back();
    // A monitor line s1 from host s2; takes only 05 answers of this host.
    void RxWebInfo(QString s1, QString s2);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildSettingsPage();
    void BuildButtonRow();
    QString SettingsToSend();

    BaseSwitchView* m_view = nullptr;
    // What the last answer put into each field, as the field shows it (cut
    // to the field's length): an over-long value is not sent back unless
    // edited. Null until an answer filled the field; an empty text is a
    // value read.
    QString m_lastAddress;
    QString m_lastMask;
    QString m_lastGateway;
    QString m_lastTimeout;
    // Whether the user typed into the time-out field since it was last filled
    // by an answer: an untouched empty field is never sent.
    bool m_timeoutEdited = false;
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
