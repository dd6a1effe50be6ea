#include "monitor/smconfig.h"

#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QSpinBox>

#include "common/localmonitor.h"
#include "ui_ismconfig.h"

namespace {

constexpr int kFirstComport = 1;
constexpr int kLastComport = kComPortCount;
// The entry for a stored highest COM port of 0 or less.
constexpr char kNoPortText[] = "None";

} // namespace

SmConfig::SmConfig(int maxComport, int fullScanMinutes, int knownScanSeconds,
                   QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags),
      form(std::make_unique<Ui::ISmConfig>()),
      maxComport(maxComport),
      fullScanFrequency(fullScanMinutes),
      knownScanFrequency(knownScanSeconds)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    form->setupUi(this);
    // The button row's widget and its layout share one name.
    form->buttonlayoutLayout->setObjectName(QStringLiteral("buttonlayout"));
    // The COM port column sits at the top of its group box.
    form->comportTopLayout->setAlignment(Qt::AlignTop);
    InitWidgets();
    FitToText();
}

void SmConfig::FitToText()
{
    // The form's size is the least the dialog takes; fonts wider than the
    // form was drawn for make it grow until every text shows whole. The
    // wrapped texts need their height for the width they get, which a
    // window's minimum size does not take into account by itself.
    QLayout* grid = layout();
    grid->activate();
    QSize fit = sizeHint().expandedTo(size());
    if (grid->hasHeightForWidth())
        fit.setHeight(qMax(fit.height(), grid->totalHeightForWidth(fit.width())));
    setMinimumSize(fit);
    resize(fit);
}

SmConfig::~SmConfig() = default;

void SmConfig::InitWidgets()
{
    QComboBox* ports = form->comports;
    ports->setEditable(true);
    // Only the ten entries name a port: typed text is never added to the
    // list, so the current position always stays within COM1..COM10.
    ports->setInsertPolicy(QComboBox::NoInsert);
    // Refused text gives way to the entry that is still current.
    connect(ports->lineEdit(), &QLineEdit::editingFinished, this,
            [ports] { ports->setEditText(ports->itemText(ports->currentIndex())); });
    for (int port = kFirstComport; port <= kLastComport; ++port)
        ports->insertItem(port - kFirstComport, QStringLiteral("COM%1").arg(port));
    // The entry shows what the monitor does with the stored value: above
    // the list it watches up to COM10; at 0 or below it watches no port,
    // which an entry of its own shows for as long as the user chooses no
    // port, so that OK alone keeps the value.
    if (maxComport < kFirstComport) {
        ports->insertItem(0, QString::fromLatin1(kNoPortText));
        ports->setCurrentIndex(0);
    } else {
        ports->setCurrentIndex(qMin(maxComport, kLastComport) - kFirstComport);
    }
    // The spin boxes keep the periods within their ranges.
    form->fullscanSpinbox->setValue(fullScanFrequency);
    form->knownscanSpinbox->setValue(knownScanFrequency);
}

void SmConfig::ReadValues()
{
    QComboBox* ports = form->comports;
    const bool noPortListed = ports->count() > kLastComport;
    const int index = ports->currentIndex() - (noPortListed ? 1 : 0);
    // The no-port entry keeps the stored value as it is.
    if (index >= 0)
        maxComport = qBound(kFirstComport, index + kFirstComport, kLastComport);
    fullScanFrequency = form->fullscanSpinbox->value();
    knownScanFrequency = form->knownscanSpinbox->value();
}
