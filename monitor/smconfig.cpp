#include "monitor/smconfig.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "ui_ismconfig.h"

namespace {

constexpr int kFirstComport = 1;
constexpr int kLastComport = 10;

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
    // A stored port outside the list leaves COM1 current.
    if (maxComport >= kFirstComport && maxComport <= kLastComport)
        ports->setCurrentIndex(maxComport - kFirstComport);
    // The spin boxes keep the periods within their ranges.
    form->fullscanSpinbox->setValue(fullScanFrequency);
    form->knownscanSpinbox->setValue(knownScanFrequency);
}

void SmConfig::ReadValues()
{
    maxComport = qBound(kFirstComport, form->comports->currentIndex() + kFirstComport,
                        kLastComport);
    fullScanFrequency = form->fullscanSpinbox->value();
    knownScanFrequency = form->knownscanSpinbox->value();
}
