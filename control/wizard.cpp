#include "control/wizard.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include "common/localmonitor.h"
#include "control/monitorhub.h"
#include "model/debugtrace.h"
#include "model/msgsettings.h"
#include "views/baseswitchview.h"
#include "views/viewtype.h"

namespace {

// One address group, 0 to 255; leading zeros stand, as the units write
// their own addresses with them ("010.000.000.005").
const QString kGroup = QStringLiteral("(?:25[0-5]|2[0-4]\\d|[01]?\\d?\\d)");

const QRegularExpression& AddressPattern()
{
    static const QRegularExpression re(QStringLiteral("\\A%1\\.%1\\.%1\\.%1\\z").arg(kGroup));
    return re;
}

const QRegularExpression& AnswerPattern()
{
    static const QRegularExpression re(QStringLiteral("05:\\((.*)\\):"));
    return re;
}

// The time-outs a unit offers: a requested number becomes the first one it
// does not exceed, anything above 18000 the longest.
QString RoundTimeout(int seconds)
{
    static const int steps[] = {60, 300, 600, 900, 1800, 3600, 7200, 18000};
    for (int step : steps) {
        if (seconds <= step)
            return QString::number(step);
    }
    return QStringLiteral("28800");
}

void SetItalic(QLineEdit* field, bool italic)
{
    QFont f = field->font();
    f.setItalic(italic);
    field->setFont(f);
}

bool Acceptable(const QLineEdit* field, QString text)
{
    int pos = 0;
    return field->validator() && field->validator()->validate(text, pos) == QValidator::Acceptable;
}

} // namespace

Wizard::Wizard(MonitorHub* mainWindow, const QString& host, int comport, int switchNumber,
               QWidget* parent, const char* name)
    : QDialog(parent)
    , m_host(host == QLatin1String(kLocalHostText) ? QString::fromLatin1(kLocalMonitorAddress) : host)
    , m_switchNumber(switchNumber)
    , m_comport(comport)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(true);

    if (mainWindow)
        connect(mainWindow, &MonitorHub::RmtSmMsgRecvd, this, &Wizard::RxWebInfo);

    // The hidden view only carries the requests; it is never shown, so it
    // has no parent widget and is released with the wizard.
    m_view = new BaseSwitchView(WizardViewType, m_host, m_comport, m_switchNumber);
    if (mainWindow)
        connect(m_view, &BaseSwitchView::SendMsgToSm, mainWindow, &MonitorHub::SendMsgToSm);

    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(QStringLiteral("WebServer Config"), this);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    m_title->setFont(titleFont);
    layout->addWidget(m_title);
    BuildSettingsPage();
    layout->addWidget(m_settingsPage);
    layout->addStretch(1);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    layout->addWidget(rule);
    BuildButtonRow();
    auto* row = new QHBoxLayout;
    row->addWidget(m_cancelButton);
    row->addStretch(1);
    row->addWidget(m_submitButton);
    row->addWidget(m_readButton);
    row->addWidget(m_okButton);
    layout->addLayout(row);

    keyChanged(m_address->text());
    m_view->SendWebServerRequest(QStringLiteral("0"));
}

Wizard::~Wizard()
{
    delete m_view;
}

void Wizard::BuildSettingsPage()
{
    m_settingsPage = new QWidget(this);
    auto* grid = new QGridLayout(m_settingsPage);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);

    auto* addressValidator =
        new QRegularExpressionValidator(AddressPattern(), this);
    // The C locale without group separators: "28,800" would otherwise stand
    // in the field and read as 0.
    auto* timeoutValidator = new QIntValidator(0, 28800, this);
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    timeoutValidator->setLocale(c);

    struct Row {
        const char* label;
        QLineEdit** field;
        QValidator* validator;
        void (Wizard::*changed)(const QString&);
    };
    const Row rows[] = {
        {"IP Address:", &m_address, addressValidator, &Wizard::keyChanged},
        {"Subnet Mask:", &m_mask, addressValidator, &Wizard::key2Changed},
        {"Gateway Address:", &m_gateway, addressValidator, &Wizard::key3Changed},
        {"Web Server Timeout:", &m_timeout, timeoutValidator, &Wizard::key4Changed},
    };
    int r = 0;
    for (const Row& row : rows) {
        FieldState& state = m_fields[r];
        auto* label = new QLabel(QString::fromLatin1(row.label), m_settingsPage);
        auto* field = new QLineEdit(m_settingsPage);
        field->setMaxLength(15);
        field->setValidator(row.validator);
        // Room for the longest address, in italic as well, beside the
        // frame and the edit's own inner margins.
        QFont italic = field->font();
        italic.setItalic(true);
        const int textWidth = QFontMetrics(italic).horizontalAdvance(QStringLiteral("255.255.255.255 "));
        field->setMinimumWidth(textWidth + 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
        connect(field, &QLineEdit::textChanged, this, row.changed);
        // Only the user's own edits: answers and the time-out's rounding
        // set the text from here. A mark of a value sent goes with the
        // text it marked.
        connect(field, &QLineEdit::textEdited, this, [&state] {
            state.typed = true;
            state.sent = false;
            SetItalic(state.field, false);
        });
        grid->addWidget(label, r, 0);
        grid->addWidget(field, r, 1);
        *row.field = field;
        state.field = field;
        ++r;
    }
    m_timeout->setToolTip(QStringLiteral(
        "Webserver timeout;\n   timeout = numeric string of timeout in seconds.\n   Values:\n"
        "60(1min)\n300(5min)\n600(10min)\n900(15min)\n1800(30min)\n3600(1hr)\n7200(2hr)\n"
        "18000(5hr)\n28800(8hr)"));
}

void Wizard::BuildButtonRow()
{
    m_cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    m_submitButton = new QPushButton(QStringLiteral("Submit"), this);
    m_readButton = new QPushButton(QStringLiteral("Read"), this);
    m_okButton = new QPushButton(QStringLiteral("OK"), this);

    // Enter in a field finishes with OK; only a button that has the focus
    // takes Enter for itself, and Read never does.
    m_cancelButton->setAutoDefault(false);
    m_submitButton->setAutoDefault(false);
    m_readButton->setAutoDefault(false);
    m_readButton->setDefault(false);
    m_okButton->setAutoDefault(true);
    m_okButton->setDefault(true);

    // Alt+Left and Alt+Right go back and forth in a wizard: here they submit
    // and read, and like the buttons they do nothing while disabled.
    m_submitButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    m_readButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));

    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submitButton, &QPushButton::clicked, this, &Wizard::back);
    connect(m_readButton, &QPushButton::clicked, this, &Wizard::next);
    connect(m_okButton, &QPushButton::clicked, this, &Wizard::accept);
}

void Wizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    keyChanged(m_address->text());
}

void Wizard::keyChanged(const QString&)
{
    const bool any = Acceptable(m_address, m_address->text()) || Acceptable(m_mask, m_mask->text())
        || Acceptable(m_gateway, m_gateway->text()) || Acceptable(m_timeout, m_timeout->text());
    m_submitButton->setEnabled(any);
}

void Wizard::key2Changed(const QString& text)
{
    m_submitButton->setEnabled(Acceptable(m_mask, text));
}

void Wizard::key3Changed(const QString& text)
{
    m_submitButton->setEnabled(Acceptable(m_gateway, text));
}

void Wizard::key4Changed(const QString& text)
{
    m_submitButton->setEnabled(Acceptable(m_timeout, text));
}

void Wizard::next()
{
    m_view->SendWebServerRequest(QStringLiteral("0"));
}

void Wizard::RxWebInfo(QString s1, QString s2)
{
    if (s2 != m_host || !AnswerPattern().match(s1).hasMatch())
        return;
    qCDebug(debugTrace) << "Got it";

    const SettingsItem keys[kFieldCount] = {SettingsItem::Address, SettingsItem::Mask,
                                            SettingsItem::Gateway, SettingsItem::Timeout};
    // Each value is taken from its first whole item in the line; a
    // malformed one leaves its field as it was.
    for (int i = 0; i < kFieldCount; ++i) {
        FieldState& state = m_fields[i];
        bool found = false;
        const QString value = MsgSettingsItem(s1, keys[i], &found);
        if (!found)
            continue;
        // What the user typed and has not sent stays: this answer may have
        // been on its way before the typing (the first read takes seconds
        // during a refresh), and the user's text is what OK is to send.
        const bool keepTyped = UserChanged(state) && !state.sent;
        // The field keeps only what fits; that is what counts as read. An
        // empty value read is still a value: it must not count as absent.
        state.lastRead = value.left(state.field->maxLength());
        if (state.lastRead.isNull())
            state.lastRead = QStringLiteral("");
        if (keepTyped)
            continue;
        state.field->setText(value);
        SetItalic(state.field, false);
        state.typed = false;
        state.sent = false;
    }
}

bool Wizard::UserChanged(const FieldState& state)
{
    // A null last-read text differs from every text, the empty one too.
    return state.typed && (state.lastRead.isNull() || state.field->text() != state.lastRead);
}

QString Wizard::SettingsToSend()
{
    QString settings;
    qCDebug(debugTrace) << "Got it submit";

    struct Item {
        const char* key;
        const char* trace;
    };
    const Item addresses[] = {
        {"ip=", "Send a new IP"},
        {"m=", "Send a new Mask"},
        {"gw=", "Send a new Gateway"},
    };
    for (int i = kAddress; i <= kGateway; ++i) {
        FieldState& state = m_fields[i];
        const QString text = state.field->text();
        if (!UserChanged(state) || !AddressPattern().match(text).hasMatch())
            continue;
        qCDebug(debugTrace).noquote() << QString::fromLatin1(addresses[i].trace) + text;
        settings += QString::fromLatin1(addresses[i].key) + text;
        SetItalic(state.field, true);
        state.sent = true;
    }

    // Only a time-out the user typed goes out: an empty field nobody
    // touched would otherwise set the shortest one.
    FieldState& timeout = m_fields[kTimeout];
    if (UserChanged(timeout)) {
        const QString rounded = RoundTimeout(m_timeout->text().toInt(nullptr, 10));
        m_timeout->setText(rounded);
        settings += QStringLiteral("to=") + rounded;
        qCDebug(debugTrace).noquote() << QStringLiteral("Send a new Timeout") + rounded;
        SetItalic(m_timeout, true);
        timeout.sent = true;
    }
    return settings;
}

void Wizard::back()
{
    m_view->SendWebServerRequest(SettingsToSend());
}

void Wizard::accept()
{
    back();
    QDialog::accept();
}
