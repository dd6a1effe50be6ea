// The texts a view shows for the switch: side titles and caption.
#include "model/virtualswitch.h"

#include "model/versionstyle.h"

namespace {

// The text is Latin-1, and capitals uppercases all of it, so "In/Cpus" becomes "IN/CPUS".
QString Cased(const char* text, bool capitals)
{
    const QString s = QString::fromLatin1(text);
    return capitals ? s.toUpper() : s;
}

} // namespace

QString VirtualSwitch::GetInputsLabel(bool capitals) const
{
    // Without KVM switching the version string is never consulted.
    if (!SupportsKVMSwitching())
        return Cased("Inputs", capitals);
    // A one-output KVM unit reads "Cpus" before the version style is looked at.
    if (m_outputCount == 1)
        return Cased("Cpus", capitals);
    switch (StyleOfVersion(m_versionString)) {
    case VersionStyle::Dim: return Cased("Cpus", capitals);
    case VersionStyle::InOut: return Cased("Inputs", capitals);
    default: return Cased("In/Cpus", capitals);
    }
}

QString VirtualSwitch::GetOutputsLabel(bool capitals) const
{
    if (!SupportsKVMSwitching()) {
        // Only an audio-only unit with one output gets the singular; a unit with neither
        // capability reads "Outputs".
        if (SupportsAudioSwitching() && m_outputCount == 1)
            return Cased("Output", capitals);
        return Cased("Outputs", capitals);
    }
    if (m_outputCount == 1)
        return Cased("User", capitals);
    switch (StyleOfVersion(m_versionString)) {
    case VersionStyle::Dim: return Cased("Users", capitals);
    case VersionStyle::InOut: return Cased("Outputs", capitals);
    default: return Cased("Out/Users", capitals);
    }
}

QString VirtualSwitch::GetTitle() const
{
    // The arg calls fill %1 with the address, %2 with the outputs and %3 with the inputs, whatever
    // order they appear in.
    const QString address = QString::number(m_switchNumber);
    const QString outputs = QString::number(m_outputCount);
    const QString inputs = QString::number(m_inputCount);
    const bool kvm = SupportsKVMSwitching();
    const bool audio = SupportsAudioSwitching();
    // Both capabilities are tested first, so a one-output unit that has both gets this combined
    // title.
    if (kvm && audio)
        return QStringLiteral("KVM & Audio Switch %2x%3 - [Unit Address %1]").arg(address, outputs, inputs);
    // Only address and inputs are passed, so %2 is the input count: 4 inputs at address 3 read "VX
    // - 4U [Unit Address 3]".
    if (kvm && m_outputCount == 1)
        return QStringLiteral("VX - %2U [Unit Address %1]").arg(address, inputs);
    if (kvm) {
        switch (StyleOfVersion(m_versionString)) {
        case VersionStyle::Dim:
            return QStringLiteral("VX - %2x%3 - [Unit Address %1]").arg(address, outputs, inputs);
        case VersionStyle::InOut:
            // This format puts inputs first: 8 outputs, 4 inputs and address 3 read "RW - 4x8 -
            // [Unit Address 3]".
            return QStringLiteral("RW - %3x%2 - [Unit Address %1]").arg(address, outputs, inputs);
        default:
            break;
        }
    } else if (audio) {
        return QStringLiteral("Audio Switch %2x%3 - [Unit Address %1]").arg(address, outputs, inputs);
    }
    // A Plain KVM unit and a unit with neither capability share this generic title.
    return QStringLiteral("%2x%3 - [Unit Address %1]").arg(address, outputs, inputs);
}
