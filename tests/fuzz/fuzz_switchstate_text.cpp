// A unit's state text arrives from the network inside message 01: whatever it
// holds, reading it must stay inside the record's 32 entries per list, and the
// text written from what was read must read back to the same text, but for
// lists written empty (a count of 0): such a list reads back as absent. The
// reader looks for every key in the whole text, so a version that holds a
// list of its own ("a{1};") may supply a list the record lacked; only texts
// whose version holds no "{" are held to the round trip.
#include <cstdint>
#include <cstdlib>

#include <QRegularExpression>
#include <QString>

#include "model/switchstate.h"
#include "model/switchstatetext.h"

namespace {

// The text that writing `written` read back gives: the empty lists go, and
// with neither a KVM nor an audio list left the text is empty. The version
// comes last and is kept as it stands.
QString WrittenAgain(const QString& written)
{
    static const QRegularExpression emptyList(QStringLiteral("(k|a|vi|vo|mi|mo)\\{\\};"));
    const qsizetype version = written.indexOf(QLatin1String("vs{'"));
    QString head = version < 0 ? written : written.left(version);
    head.remove(emptyList);
    if (!head.contains(QLatin1String("k{")) && !head.contains(QLatin1String("a{")))
        return QString();
    return version < 0 ? head : head + written.mid(version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), int(size));
    const SwitchState first = SwitchStateFromText(text);
    const QString written = SwitchStateToText(first);
    const QString again = SwitchStateToText(SwitchStateFromText(written));
    if (!first.GetVersionString().contains(QLatin1Char('{')) && again != WrittenAgain(written))
        std::abort();
    return 0;
}
