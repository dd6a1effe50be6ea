// One port tile: the port's picture, number, name or numbered name, with
// clicks by port kind and drag and drop of the port's identity text.
#pragma once

#include <QFrame>
#include <QPixmap>
#include <QPoint>

#include "views/dragsession.h"

class Port;
class QLabel;

// 1 picture, 2 name, 4 number, combined by or; only the three low bits count.
using ViewIconModeFlags = int;

class ViewIcon : public QFrame {
    Q_OBJECT
public:
    enum { ModePicture = 1, ModeName = 2, ModeNumber = 4 };

    ViewIcon(Port* port, ViewIconModeFlags mode, const QPixmap& picture, QWidget* parent,
             const char* name = nullptr);
    ~ViewIcon() override;

    Port* port() const;
    ViewIconModeFlags mode() const { return m_mode; }
    bool isHighlighted() const { return m_highlighted; }
    // The one widget inside the tile.
    QLabel* label() const { return m_label; }
    // The most characters of the name the tile shows (12 at first).
    int maximumCharacters() const { return m_maximumCharacters; }
    // The tile starts drags and accepts drops.
    bool dragEnabled() const { return m_dragEnabled; }

    // The drag session of a tile is running, and the tile it started from
    // (null once that tile is gone); see DragSession.
    static bool dragRunning();
    static ViewIcon* dragSource();
    // Null restores Qt's own drag loop. The driver is not owned.
    static void setDragDriver(ViewIconDragDriver* driver);

public slots:
    void setMaximumCharacters(int count);
    void setPicture(const QPixmap& picture);
    void setMode(const ViewIconModeFlags& mode);
    void setAlignment(int alignment);
    void setPort(Port* port);
    void resetLabel();
    void setEnableDragNDrop(bool enabled);
    // The kind ("Input" or "Output") whose clicks the tile emits while it
    // has no port, as a tile with a port does by its port's kind: the table
    // view's tile of an output on no input still opens its row's menu.
    void setClickKindWithoutPort(const QString& kind);

signals:
    // On a drop: the dropped identity text first, the tile's own second.
    void linkObjects(const char* dropped, const char* own);
    void inputRightClicked(ViewIcon* tile, QPoint globalPos);
    void outputRightClicked(ViewIcon* tile, QPoint globalPos);
    void inputLeftClicked(ViewIcon* tile, QPoint globalPos);
    void outputLeftClicked(ViewIcon* tile, QPoint globalPos);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutLabel();
    QString ownIdText() const;
    QString typeName() const;
    // A drag that comes from a tile of another view, or from a tile that is
    // gone: its text names a port of another switch.
    bool fromForeignTile(const QDropEvent* event) const;

    Port* m_port;
    QLabel* m_label = nullptr;
    int m_maximumCharacters = 12;
    bool m_dragEnabled = true;
    ViewIconModeFlags m_mode = 0;
    QString m_clickKindWithoutPort;
    QPixmap m_picture;
    bool m_highlighted = false;
};
