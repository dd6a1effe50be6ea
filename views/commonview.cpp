#include "views/commonview.h"

#include "model/virtualswitch.h"
#include "views/confirmbox.h"
#include "views/viewpictures.h"

QPixmap* CommonView::inputPixmap = nullptr;
QPixmap* CommonView::outputPixmap = nullptr;
QPixmap* CommonView::connectBothPixmap = nullptr;
QPixmap* CommonView::connectAudioPixmap = nullptr;
QPixmap* CommonView::connectKvmPixmap = nullptr;
QPixmap* CommonView::connectAllBothPixmap = nullptr;
QPixmap* CommonView::connectAllAudioPixmap = nullptr;
QPixmap* CommonView::connectAllKvmPixmap = nullptr;
QIcon* CommonView::connectBothIcon = nullptr;
QIcon* CommonView::connectAudioIcon = nullptr;
QIcon* CommonView::connectKvmIcon = nullptr;
QIcon* CommonView::connectAllBothIcon = nullptr;
QIcon* CommonView::connectAllAudioIcon = nullptr;
QIcon* CommonView::connectAllKvmIcon = nullptr;

namespace {

constexpr int kPixmapCount = 8;
constexpr int kIconCount = 6;
int useCounts[kPixmapCount + kIconCount] = {};

struct PixmapSlot {
    QPixmap** image;
    const char* const* xpm;
};

// The pixmaps in the order they are made and counted.
const PixmapSlot pixmapSlots[kPixmapCount] = {
    {&CommonView::inputPixmap, ViewPictures::inputXpm},
    {&CommonView::outputPixmap, ViewPictures::outputXpm},
    {&CommonView::connectBothPixmap, ViewPictures::connectBothXpm},
    {&CommonView::connectAudioPixmap, ViewPictures::connectAudioXpm},
    {&CommonView::connectKvmPixmap, ViewPictures::connectKvmXpm},
    {&CommonView::connectAllBothPixmap, ViewPictures::connectAllBothXpm},
    {&CommonView::connectAllAudioPixmap, ViewPictures::connectAllAudioXpm},
    {&CommonView::connectAllKvmPixmap, ViewPictures::connectAllKvmXpm},
};

struct IconSlot {
    QIcon** icon;
    QPixmap** from;
};

const IconSlot iconSlots[kIconCount] = {
    {&CommonView::connectBothIcon, &CommonView::connectBothPixmap},
    {&CommonView::connectAudioIcon, &CommonView::connectAudioPixmap},
    {&CommonView::connectKvmIcon, &CommonView::connectKvmPixmap},
    {&CommonView::connectAllBothIcon, &CommonView::connectAllBothPixmap},
    {&CommonView::connectAllAudioIcon, &CommonView::connectAllAudioPixmap},
    {&CommonView::connectAllKvmIcon, &CommonView::connectAllKvmPixmap},
};

} // namespace

CommonView::CommonView(VirtualSwitch* vswitch, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_switch(vswitch)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    RegisterCTMetaType();
    acquireImages();
}

CommonView::~CommonView()
{
    releaseImages();
}

// Pixmaps need the application object, so they are made with the first
// view rather than at program start.
void CommonView::acquireImages()
{
    for (int i = 0; i < kPixmapCount; ++i) {
        if (!*pixmapSlots[i].image)
            *pixmapSlots[i].image = new QPixmap(QPixmap::fromImage(QImage(pixmapSlots[i].xpm)));
        ++useCounts[i];
    }
    for (int i = 0; i < kIconCount; ++i) {
        if (!*iconSlots[i].icon)
            *iconSlots[i].icon = new QIcon(**iconSlots[i].from);
        ++useCounts[kPixmapCount + i];
    }
}

void CommonView::releaseImages()
{
    for (int& count : useCounts)
        --count;
    for (int i = 0; i < kPixmapCount; ++i) {
        if (useCounts[i] == 0) {
            delete *pixmapSlots[i].image;
            *pixmapSlots[i].image = nullptr;
        }
    }
    for (int i = 0; i < kIconCount; ++i) {
        if (useCounts[kPixmapCount + i] == 0) {
            delete *iconSlots[i].icon;
            *iconSlots[i].icon = nullptr;
        }
    }
}

int CommonView::imageUseCount(int image)
{
    if (image < 0 || image >= kPixmapCount + kIconCount)
        return 0;
    return useCounts[image];
}

int CommonView::numInputs() const
{
    return m_switch ? m_switch->NumberOfInputs() : 0;
}

int CommonView::numOutputs() const
{
    return m_switch ? m_switch->NumberOfOutputs() : 0;
}

QColor CommonView::lineColor(int n)
{
    if (n < 1 || n > 32)
        return QColor(0, 0, 0);
    static const QColor colours[8] = {
        QColor(128, 64, 0), QColor(255, 0, 0),    QColor(0, 0, 0),     QColor(0, 0, 255),
        QColor(0, 210, 0),  QColor(128, 0, 0),    QColor(220, 100, 25), QColor(240, 0, 240),
    };
    return colours[n % 8];
}

bool CommonView::confirmConnectToAll()
{
    return AskYesNoCancel(this, QStringLiteral("Connect Input To All Outputs"),
                          QStringLiteral("Are you sure you wish to Connect To All?"));
}
