// One port tile: the port's picture, number, name or numbered name, with
// clicks by port kind and drag and drop of the port's identity text.
#pragma once

#include <QFrame>
#include <QPixmap>
#include <QPoint>

class Port;
class QDrag;
class QLabel;

// 1 picture, 2 name, 4 number, combined by or; only the three low bits count.
using ViewIconModeFlags = int;

// Runs a tile's drag. Qt's own drag loop by default; tests put in one whose
// loop they control, since an offscreen drag returns at once.
class ViewIconDragDriver {
public:
    virtual ~ViewIconDragDriver() = default;
    virtual Qt::DropAction exec(QDrag* drag) = 0;
    // Ends the running drag as if the user had cancelled it.
    virtual void cancel() = 0;
};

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

    // The drag of a tile is running (from mouse press to exec's return),
    // and the tile it started from (null once that tile is gone).
    static bool dragRunning();
    static ViewIcon* dragSource();
    // Cancels the running drag of a tile; nothing without one.
    static void cancelDrag();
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

signals:
    // On a drop: the dropped identity text first, the tile's own second.
    void linkObjects(const char* dropped, const char* own);
    void inputRightClicked(ViewIcon* tile, QPoint globalPos);
    void outputRightClicked(ViewIcon* tile, QPoint globalPos);
    void inputLeftClicked(ViewIcon* tile, QPoint globalPos);
    void outputLeftClicked(ViewIcon* tile, QPoint globalPos);
    // The drag this tile started has ended (its exec returned).
    void dragFinished();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

public:
    QLabel* label = nullptr;
    int maximumCharacters = 12;
    bool dragEnabled = true;

private:
    void layoutLabel();
    QString ownIdText() const;
    QString typeName() const;
    // A drag that comes from a tile of another view, or from a tile that is
    // gone: its text names a port of another switch.
    bool fromForeignTile(const QDropEvent* event) const;

    Port* m_port;
    ViewIconModeFlags m_mode = 0;
    QPixmap m_picture;
    bool m_highlighted = false;
};
