#include "model/switchstatetext.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

using PortGetter = quint8 (SwitchState::*)(int) const;
using PortSetter = void (SwitchState::*)(int, quint8);
using FlagGetter = TriState (SwitchState::*)() const;
using FlagSetter = void (SwitchState::*)(TriState);

// One per-port list of the text: its key, the flag that announces it, the
// array it carries and which count bounds it.
struct ListItem {
    const char *key;
    FlagGetter getFlag;
    FlagSetter setFlag;
    PortGetter get;
    PortSetter set;
    bool byInputs;
};

// The writer's fixed order; the reader fills the same fields.
const ListItem listItems[] = {
    {"k", &SwitchState::GetKVMSwitching, &SwitchState::SetKVMSwitching,
     &SwitchState::GetKVMConnection, &SwitchState::SetKVMConnection, false},
    {"a", &SwitchState::GetAudioSwitching, &SwitchState::SetAudioSwitching,
     &SwitchState::GetAudioConnection, &SwitchState::SetAudioConnection, false},
    {"vi", &SwitchState::GetInputVolumeControl, &SwitchState::SetInputVolumeControl,
     &SwitchState::GetInputVolume, &SwitchState::SetInputVolume, true},
    {"vo", &SwitchState::GetOutputVolumeControl, &SwitchState::SetOutputVolumeControl,
     &SwitchState::GetOutputVolume, &SwitchState::SetOutputVolume, false},
    {"mi", &SwitchState::GetInputMuting, &SwitchState::SetInputMuting,
     &SwitchState::GetInputMute, &SwitchState::SetInputMute, true},
    {"mo", &SwitchState::GetOutputMuting, &SwitchState::SetOutputMuting,
     &SwitchState::GetOutputMute, &SwitchState::SetOutputMute, false},
};

// Minimal matching; "." also takes line ends, since a version string
// carries the unit's own CR.
QRegularExpression Minimal(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::InvertedGreedinessOption
                                           | QRegularExpression::DotMatchesEverythingOption);
}

// The reader's expressions, compiled once: it runs for every state line a
// client receives.
struct ReaderPatterns {
    QRegularExpression comport = Number("c");
    QRegularExpression switchNumber = Number("s");
    QRegularExpression inputs = Number("i");
    QRegularExpression outputs = Number("o");
    QRegularExpression type = Number("t");
    QRegularExpression lists[std::size(listItems)];  // in the order of listItems
    QRegularExpression version = Minimal(QStringLiteral("vs\\{'(.+)'\\};"));

    ReaderPatterns()
    {
        for (std::size_t i = 0; i < std::size(listItems); ++i)
            lists[i] = Minimal(QLatin1String(listItems[i].key) + QLatin1String("\\{(.+)\\};"));
    }

    static QRegularExpression Number(const char *key)
    {
        return Minimal(QLatin1String(key) + QLatin1String("(\\d+);"));
    }
};

const ReaderPatterns &Patterns()
{
    static const ReaderPatterns patterns;
    return patterns;
}

// First capture of the leftmost match, or a null string when there is none.
QString FirstCapture(const QRegularExpression &re, const QString &text)
{
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Base-10 value of a text, 0 when it is not a number (or overflows).
int ToIntOrZero(const QString &s, bool *ok = nullptr)
{
    bool converted = false;
    const int v = s.toInt(&converted, 10);
    if (ok)
        *ok = converted;
    return converted ? v : 0;
}

int ReadNumber(const QString &text, const QRegularExpression &pattern)
{
    const QString capture = FirstCapture(pattern, text);
    return capture.isNull() ? 0 : ToIntOrZero(capture);
}

void ReadList(const QString &text, const ListItem &item, const QRegularExpression &pattern,
              SwitchState &state)
{
    const QString capture = FirstCapture(pattern, text);
    if (capture.isNull()) {
        (state.*item.setFlag)(TriState::No);
        return;
    }
    const QStringList parts = capture.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Parts past the record's 32 ports are ignored, for the flag as well.
    const int used = std::min<int>(parts.size(), SwitchState::MaxPorts);
    bool allConverted = true;
    for (int i = 0; i < used; ++i) {
        bool ok = false;
        const int v = ToIntOrZero(parts.at(i), &ok);
        allConverted = allConverted && ok;
        (state.*item.set)(i + 1, static_cast<quint8>(v & 0xFF));
    }
    (state.*item.setFlag)(allConverted ? TriState::Yes : TriState::No);
}

}  // namespace

QString SwitchStateToText(const SwitchState &state)
{
    if (state.GetKVMSwitching().value == TriState::No
        && state.GetAudioSwitching().value == TriState::No)
        return QString();

    QString text = QStringLiteral("c%1;s%2;i%3;o%4;t%5;")
                       .arg(state.GetComport())
                       .arg(state.GetSwitchNumber())
                       .arg(state.GetNumberOfInputs())
                       .arg(state.GetNumberOfOutputs())
                       .arg(state.GetType());

    for (const ListItem &item : listItems) {
        if ((state.*item.getFlag)().value == TriState::No)
            continue;
        const int count = std::min<int>(item.byInputs ? state.GetNumberOfInputs()
                                                       : state.GetNumberOfOutputs(),
                                        SwitchState::MaxPorts);
        QString list;
        for (int n = 1; n <= count; ++n)
            list += QString::number((state.*item.get)(n)) + QLatin1Char(',');
        if (list.endsWith(QLatin1Char(',')))
            list.chop(1);
        text += QLatin1String(item.key) + QLatin1Char('{') + list + QLatin1String("};");
    }

    const QString version = state.GetVersionString();
    if (!version.isEmpty())
        text += QLatin1String("vs{'") + version + QLatin1String("'};");
    return text;
}

SwitchState SwitchStateFromText(const QString &text)
{
    const ReaderPatterns &p = Patterns();
    SwitchState state(0, 0);
    state.SetComport(ReadNumber(text, p.comport));
    state.SetSwitchNumber(ReadNumber(text, p.switchNumber));
    state.SetNumberOfInputs(static_cast<quint8>(ReadNumber(text, p.inputs) & 0xFF));
    state.SetNumberOfOutputs(static_cast<quint8>(ReadNumber(text, p.outputs) & 0xFF));
    state.SetType(ReadNumber(text, p.type));

    for (std::size_t i = 0; i < std::size(listItems); ++i)
        ReadList(text, listItems[i], p.lists[i], state);

    // A null capture (no "vs" item) and an empty one both leave it empty.
    state.SetVersionString(FirstCapture(p.version, text));
    return state;
}
