// The volume slider and mute check box that the line and matrix views put
// into their port menus. Slider value = 99 - volume.
#pragma once

#include <QWidget>

#include "ui_volumewidget.h"

// The form's widget tree; no slots or signals of its own. The children are
// the members VolumeFrame, Mute and Volume of Ui::VolumeWidget.
class VolumeWidget : public QWidget, public Ui::VolumeWidget {
    Q_OBJECT
public:
    explicit VolumeWidget(QWidget* parent = nullptr, const char* name = nullptr,
                          Qt::WindowFlags flags = {});

    // Within the class Volume its own name hides the slider member.
    QSlider* slider() const { return Ui::VolumeWidget::Volume; }
    QCheckBox* muteBox() const { return Mute; }
};

class Volume : public VolumeWidget {
    Q_OBJECT
public:
    explicit Volume(QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags flags = {});

    // The port the signals carry, and whether it is an output; every user
    // sets both before the control is shown.
    int port() const { return m_port; }
    bool output() const { return m_output; }

public slots:
    void SetVolume(int volume);
    void MuteEnable(bool muted);
    void SetPort(int port);
    void EnableOutput(bool output);
    void SendVolume(int sliderValue);
    void SendMute(bool muted);

signals:
    void VolumeChanged(int volume, int port, bool output);
    void MuteChanged(bool muted, int port, bool output);

private:
    int m_port = 0;
    bool m_output = false;
};
