/*
 * Shared drawing support for the switch views. Every CommonView holds one use count on a set of
 * static pixmaps and icons built from XPM data; the first instance creates them and they are
 * deleted when the count drops back to zero. Connection requests from a view are forwarded as
 * doConnection and doConnectionToAll signals. A QPointer guards each emit, because a receiver may
 * delete the view, and the caller gets false when that happened. Once started, a redraw timer
 * turns marks from markRedrawDue into a due flag that takeRedrawDue consumes. The file also builds
 * child menus, including a volume submenu, and supplies colours, font and desktop scale.
 */
#include "views/commonview.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidgetAction>

#include "common/childmenu.h"
#include "model/port.h"
#include "model/virtualswitch.h"
#include "views/confirmbox.h"
#include "views/viewpictures.h"
#include "views/volume.h"

// Each of these stays null until the first view's acquireImages and returns to null when the last
// view releases it.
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

// Redraws are coalesced to at most one per tick.
constexpr int kRedrawInterval = 50;  // ms

constexpr int kPixmapCount = 8;
constexpr int kIconCount = 6;
// One count per image: indexes 0 to 7 follow pixmapSlots, 8 to 13 follow iconSlots; imageUseCount
// uses the same numbering.
int useCounts[kPixmapCount + kIconCount] = {};

// Ties a static pixmap pointer to the XPM data it is built from.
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

// Ties a static icon pointer to the pixmap pointer it is built from.
struct IconSlot {
    QIcon** icon;
    QPixmap** from;
};

// Every source named here is a pixmap from pixmapSlots, so icons can only be built after the
// pixmaps exist.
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
    // Runs after the pixmap loop, because each icon dereferences its pixmap pointer, which must
    // not be null here.
    for (int i = 0; i < kIconCount; ++i) {
        if (!*iconSlots[i].icon)
            *iconSlots[i].icon = new QIcon(**iconSlots[i].from);
        ++useCounts[kPixmapCount + i];
    }
}

void CommonView::releaseImages()
{
    // Every count drops together, since each view acquired every image once.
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
    // An index outside 0 to 13 reports no users instead of reading past the array.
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
    // Numbers outside 1 to 32 are drawn black.
    if (n < 1 || n > 32)
        return QColor(0, 0, 0);
    static const QColor colours[8] = {
        QColor(128, 64, 0), QColor(255, 0, 0),    QColor(0, 0, 0),     QColor(0, 0, 255),
        QColor(0, 210, 0),  QColor(128, 0, 0),    QColor(220, 100, 25), QColor(240, 0, 240),
    };
    // The colours repeat every eight numbers: n = 1 and n = 9 both give colours[1], red, while n =
    // 8 wraps to colours[0].
    return colours[n % 8];
}

bool CommonView::confirmConnectToAll()
{
    return AskYesNoCancel(this, QStringLiteral("Connect Input To All Outputs"),
                          QStringLiteral("Are you sure you wish to Connect To All?"));
}

QColor CommonView::backgroundColor()
{
    return QColor(227, 224, 217);
}

QString CommonView::fontFamily()
{
    return QStringLiteral("Courier");
}

double CommonView::desktopScaleFor(int desktopWidth)
{
    // An 800-wide desktop shrinks views to 0.8 and one up to 640 wide to 0.66; every other width,
    // including 0 when there is no screen, keeps 1.0.
    if (desktopWidth == 800)
        return 0.8;
    if (desktopWidth > 0 && desktopWidth <= 640)
        return 0.66;
    return 1.0;
}

int CommonView::desktopWidth()
{
    // Views open on the primary screen and must fit on it, whatever other
    // screens stand beside it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

QString CommonView::menuText(const QString& portName)
{
    QString text = portName;
    // Qt menus read a single ampersand as a shortcut marker, so doubling it shows port names such
    // as "A&B" literally.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QIcon CommonView::iconOf(const QIcon* icon)
{
    return icon ? *icon : QIcon();
}

bool CommonView::requestConnection(int output, int input, CT type)
{
    // With no model or no valid output there is nothing to send, but the view still exists, so the
    // answer is true.
    if (!m_switch || output < 1)
        return true;
    const QPointer<CommonView> self(this);
    emit doConnection(output, input, type);
    // A slot may delete the view during the emit; the QPointer becomes null then and no member may
    // be touched.
    if (!self)
        return false;
    setRequireUpdate();
    return true;
}

bool CommonView::requestBothConnections(int output, int input)
{
    // Short-circuit evaluation: the audio request is never sent if the view was deleted by the KVM
    // one.
    return requestConnection(output, input, CT::Kvm) && requestConnection(output, input, CT::Audio);
}

bool CommonView::requestConnectionToAll(int input, bool kvm, bool audio)
{
    if (!m_switch)
        return true;
    const QPointer<CommonView> self(this);
    // The confirmation box can run its own event loop, so the view may already be gone when it
    // returns.
    if (!confirmConnectToAll())
        return self;
    if (kvm && self)
        emit doConnectionToAll(input, CT::Kvm);
    if (audio && self)
        emit doConnectionToAll(input, CT::Audio);
    // The QPointer converts to false exactly when the view was deleted along the way.
    return self;
}

void CommonView::startRedrawTimer(const QString& name)
{
    // The timer is a child of the view, so it is deleted along with it.
    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setObjectName(name);
    connect(m_redrawTimer, &QTimer::timeout, this, &CommonView::considerUpdating);
    m_redrawTimer->start(kRedrawInterval);
    m_redrawDue = true;
}

void CommonView::markRedrawDue()
{
    if (!m_redrawTimer)
        return;
    m_redrawDue = true;
    // Restarting means the next tick comes a full interval after the latest mark.
    m_redrawTimer->start(kRedrawInterval);
}

bool CommonView::takeRedrawDue()
{
    // Before startRedrawTimer has run, nothing is ever due.
    if (!m_redrawTimer || !m_redrawDue)
        return false;
    m_redrawDue = false;
    return true;
}

QMenu* CommonView::newMenu(const char* name)
{
    auto* menu = new QMenu(this);
    if (name)
        menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

bool CommonView::runMenu(QMenu* menu, const QPoint& globalPos)
{
    // The menu is the view's child: a view deleted meanwhile took it along.
    if (!ExecChildMenu(menu, globalPos))
        return false;
    // Repaints the view once its menu has closed and the view is known to survive.
    update();
    return true;
}

void CommonView::addVolumeMenu(QMenu* menu, int port, bool output, const char* name)
{
    // The port comes from the output or the input list depending on the output flag; with no model
    // there is no port.
    const Port* entry = !m_switch ? nullptr
        : output ? static_cast<const Port*>(m_switch->GetOutputPort(port))
                 : static_cast<const Port*>(m_switch->GetInputPort(port));
    // With no such port, the menu gets no volume entry at all.
    if (!entry)
        return;
    QMenu* submenu = menu->addMenu(iconOf(connectAudioIcon), QStringLiteral("Adjust Volume Settings"));
    if (name)
        submenu->setObjectName(QString::fromLatin1(name));
    // The control starts from the port's current volume and mute state and knows its port and
    // direction, so its signals say which port changed.
    auto* control = new Volume(submenu);
    control->SetVolume(entry->GetVolume());
    control->MuteEnable(entry->IsMuted());
    control->SetPort(port);
    control->EnableOutput(output);
    auto* item = new QWidgetAction(submenu);
    item->setDefaultWidget(control);
    submenu->addAction(item);
    // At least the control's own minimum, and never less than it needs.
    submenu->resize(submenu->sizeHint().expandedTo(QSize(60, 121)));
    // Connected only now, so the set-up above reaches nobody.
    connect(control, &Volume::VolumeChanged, this, &CommonView::viewVolumeChanged);
    connect(control, &Volume::MuteChanged, this, &CommonView::viewMuteChanged);
}
