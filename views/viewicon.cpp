/*
 * Shows one port as a frame around a single label, whose content layoutLabel rebuilds from the
 * port, the mode and the picture each time any of them changes. Mouse releases become input or
 * output click signals by the port's type name, or by the fallback kind when the tile has no port.
 * Dragging a tile runs a DragSession carrying the port's identity text; a drop on another tile of
 * the same view emits linkObjects with both texts. An accepted drag entry sets the highlight that
 * paintEvent draws; leaving, dropping or the end of the tile's own drag clears it.
 */
#include "views/viewicon.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "model/port.h"
#include "views/commonview.h"

namespace {

// The view a widget belongs to: its nearest CommonView, else its window.
const QWidget* owningView(const QWidget* w)
{
    // Starts at w itself, so a CommonView passed in is its own view.
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<const CommonView*>(p))
            return p;
    }
    // A tile outside any CommonView is compared by its top-level window; null gives null.
    return w ? w->window() : nullptr;
}

QString padded(const QString& text, int length)
{
    // Cuts text to length characters and pads it with spaces to exactly that length; a negative
    // length gives an empty string. Example: "Desk" at 6 becomes "Desk  ", and "Conference" at 4
    // becomes "Conf".
    return text.left(qMax(0, length)).leftJustified(qMax(0, length), QLatin1Char(' '));
}

} // namespace

// Only the three low mode bits are kept, as setMode also does: mode 12 keeps only 4, the number.
ViewIcon::ViewIcon(Port* port, ViewIconModeFlags mode, const QPixmap& picture, QWidget* parent,
                   const char* name)
    : QFrame(parent), m_port(port), m_mode(mode & 7), m_picture(picture)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // Drops are always enabled on the widget; m_dragEnabled decides inside each handler.
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(0);
    m_label = new QLabel(this);
    // Names are the user's text: never read them as markup.
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label);
    // The label must exist before this, since setMode lays it out.
    setMode(mode);
}

ViewIcon::~ViewIcon()
{
    // Tells a running session that this tile is gone, so dragSource no longer returns it.
    if (DragSession* drag = DragSession::current())
        drag->tileGone(this);
}

Port* ViewIcon::port() const
{
    return m_port;
}

bool ViewIcon::dragRunning()
{
    return DragSession::current() != nullptr;
}

ViewIcon* ViewIcon::dragSource()
{
    const DragSession* drag = DragSession::current();
    return drag ? drag->source() : nullptr;
}

void ViewIcon::setDragDriver(ViewIconDragDriver* driver)
{
    DragSession::setDriver(driver);
}

// This and the setters below store their value and lay the label out again, so the change shows at
// once.
void ViewIcon::setMaximumCharacters(int count)
{
    m_maximumCharacters = count;
    layoutLabel();
}

void ViewIcon::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    layoutLabel();
}

void ViewIcon::setMode(const ViewIconModeFlags& mode)
{
    m_mode = mode & 7;
    layoutLabel();
}

void ViewIcon::setAlignment(int alignment)
{
    m_label->setAlignment(Qt::Alignment(alignment));
}

void ViewIcon::setPort(Port* port)
{
    m_port = port;
    layoutLabel();
}

void ViewIcon::resetLabel()
{
    // Re-applies the current mode, which reads the port's name and number again.
    setMode(m_mode);
    update();
}

void ViewIcon::setEnableDragNDrop(bool enabled)
{
    // Only stored; the drag and drop handlers read it.
    m_dragEnabled = enabled;
}

void ViewIcon::setClickKindWithoutPort(const QString& kind)
{
    m_clickKindWithoutPort = kind;
}

QString ViewIcon::ownIdText() const
{
    return m_port ? m_port->GetIdText() : QString();
}

// Empty without a port; mouseReleaseEvent then falls back to m_clickKindWithoutPort.
QString ViewIcon::typeName() const
{
    return m_port ? m_port->GetTypeName() : QString();
}

void ViewIcon::layoutLabel()
{
    // Only the number is bold; every other mode inherits the tile's font.
    // The label is cleared first: setText with its current text would keep
    // a picture shown before.
    m_label->clear();
    // Reset to the default font, so a bold number does not carry into another mode.
    m_label->setFont(QFont());
    switch (m_mode) {
    case 0:
        m_label->setText(QString());
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setFrameStyle(QFrame::NoFrame);
        m_label->setAlignment(Qt::AlignCenter);
        break;
    // Picture and number modes leave the frame style as it was, so a frame set by the caller
    // stays.
    case ModePicture:
        m_label->setPixmap(m_picture);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        m_label->setAlignment(Qt::AlignCenter);
        break;
    case ModeName: {
        const QString name = m_port ? m_port->GetName() : QString();
        m_label->setText(padded(name, m_maximumCharacters));
        setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
        setFrameStyle(QFrame::NoFrame);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
    case ModeNumber: {
        QFont bold = font();
        bold.setBold(true);
        m_label->setFont(bold);
        // A portless tile reads 0 here.
        m_label->setText(QString::number(m_port ? m_port->GetNumber() : 0));
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        m_label->setAlignment(Qt::AlignCenter);
        break;
    }
    case ModeName | ModeNumber: {
        const QString numbered = m_port ? m_port->GetNumberedName() : QString();
        const QString name = m_port ? m_port->GetName() : QString();
        // The allowed length is the numbered name's extra characters plus the limit, so only the
        // name part is cut. Example: a numbered name of 9 characters, a name of 4 and a limit of
        // 12 give 17.
        m_label->setText(padded(numbered, numbered.length() - name.length() + m_maximumCharacters));
        setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
        setFrameStyle(QFrame::NoFrame);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
    default: // the picture with text shows the picture alone, boxed
        m_label->setPixmap(m_picture);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        m_label->setAlignment(Qt::AlignCenter);
        break;
    }
    update();
}

void ViewIcon::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    // A tile with a port always goes by the port's type name, even when a fallback kind is set.
    const QString type = m_port ? typeName() : m_clickKindWithoutPort;
    // The receivers may open menus in which this tile is deleted: nothing
    // touches the tile after the signal.
    if (event->button() == Qt::RightButton) {
        // Only "Input" and "Output" emit; other type names, and buttons other than left and right,
        // do nothing.
        if (type == QLatin1String("Input"))
            emit inputRightClicked(this, global);
        else if (type == QLatin1String("Output"))
            emit outputRightClicked(this, global);
    } else if (event->button() == Qt::LeftButton) {
        if (type == QLatin1String("Input"))
            emit inputLeftClicked(this, global);
        else if (type == QLatin1String("Output"))
            emit outputLeftClicked(this, global);
    }
}

void ViewIcon::mouseMoveEvent(QMouseEvent*)
{
    // No drag while disabled, without a port, or while any tile's session runs.
    if (!m_dragEnabled || !m_port || DragSession::current())
        return;
    QPointer<ViewIcon> self(this);
    auto* mime = new QMimeData;
    mime->setText(ownIdText());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // The tile may be gone once the drag has returned.
    DragSession::run(this, drag);
    // The highlight is cleared after the drag only if the tile still exists.
    if (self) {
        m_highlighted = false;
        update();
    }
}

bool ViewIcon::fromForeignTile(const QDropEvent*) const
{
    // While a tile's drag runs every drag event of this process belongs to
    // it; the source pointer of the event is not followed, since the tile
    // it names may be gone.
    const DragSession* drag = DragSession::current();
    if (!drag)
        return false;
    // A drag whose source tile is gone counts as foreign, so it is refused.
    if (!drag->source())
        return true;
    // Tiles in the same view, or in the same window outside any view, are not foreign to each
    // other.
    return owningView(drag->source()) != owningView(this);
}

void ViewIcon::dragEnterEvent(QDragEnterEvent* event)
{
    // Ignored up front, so every early return below refuses the drag.
    event->ignore();
    if (!m_dragEnabled)
        return;
    // A tile never accepts its own drag.
    if (event->source() == this || dragSource() == this)
        return;
    if (fromForeignTile(event))
        return;
    if (!event->mimeData() || !event->mimeData()->hasText())
        return;
    const QString text = event->mimeData()->text();
    const QString type = typeName();
    // The text is checked by substring: text containing "Output" is refused on an output tile, and
    // text containing "Input" on an input tile.
    if (text.contains(QLatin1String("Output")) && type == QLatin1String("Output"))
        return;
    if (text.contains(QLatin1String("Input")) && type == QLatin1String("Input"))
        return;
    event->acceptProposedAction();
    m_highlighted = true;
    update();
}

void ViewIcon::dragLeaveEvent(QDragLeaveEvent*)
{
    if (!m_dragEnabled)
        return;
    m_highlighted = false;
    update();
}

void ViewIcon::dropEvent(QDropEvent* event)
{
    if (!m_dragEnabled || !event->mimeData() || !event->mimeData()->hasText() || fromForeignTile(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_highlighted = false;
    // Latin-1 copies kept as locals, so the char pointers passed to linkObjects stay valid for the
    // whole emit.
    const QByteArray dropped = event->mimeData()->text().toLatin1();
    const QByteArray own = ownIdText().toLatin1();
    QPointer<ViewIcon> self(this);
    emit linkObjects(dropped.constData(), own.constData());
    // Receivers may delete the tile, so it is updated only if it still exists.
    if (self)
        update();
}

void ViewIcon::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!m_highlighted)
        return;
    QPainter painter(this);
    // While highlighted, a 2-pixel blue rectangle is drawn over the frame, inset by one pixel.
    QPen pen(QColor(0, 0, 255));
    pen.setWidth(2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
