#include "views/volume.h"

VolumeWidget::VolumeWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setupUi(this);
}

Volume::Volume(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : VolumeWidget(parent, name, flags)
{
    // A drag reports each step through both slider signals, as the menus'
    // users expect; a key press or a click on the groove reports it once.
    connect(slider(), &QSlider::valueChanged, this, &Volume::SendVolume);
    connect(slider(), &QSlider::sliderMoved, this, &Volume::SendVolume);
    connect(muteBox(), &QCheckBox::toggled, this, &Volume::SendMute);
}

void Volume::SetVolume(int volume)
{
    slider()->setValue(99 - volume);
}

void Volume::MuteEnable(bool muted)
{
    muteBox()->setChecked(muted);
}

void Volume::SetPort(int number)
{
    m_port = number;
}

void Volume::EnableOutput(bool isOutput)
{
    m_output = isOutput;
}

void Volume::SendVolume(int sliderValue)
{
    emit VolumeChanged(99 - sliderValue, m_port, m_output);
}

void Volume::SendMute(bool muted)
{
    emit MuteChanged(muted, m_port, m_output);
}
