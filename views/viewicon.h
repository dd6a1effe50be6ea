// One port tile: the port's picture, number, name or numbered name, with
// clicks by port kind and drag and drop of the port's identity text.
#pragma once

#include <QFrame>
#include <QPixmap>
#include <QPoint>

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

    Port* port() const;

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

    Port* m_port;
    ViewIconModeFlags m_mode = 0;
    QPixmap m_picture;
    bool m_highlighted = false;
};
