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
