// The monitor's own record of its serial work (SwitchMonitor::LineActivityDone)
// as the tests keep and read it. Times in it are the monitor's: what it
// waited, which a device's view of the line would shift by whenever that
// side was scheduled late.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "monitor/lineactivity.h"
#include "monitor/switchmonitor.h"

// "write CS 01,03,02" (the closing CR left out), "pause 50 ms",
// "read 100 ms: 14 bytes" (the window and what came in), "drain: 14 bytes"
// (a late answer thrown away).
inline QString StepText(const LineActivity& step)
{
    switch (step.kind) {
    case LineActivity::Kind::Write: {
        QByteArray text = step.bytes;
        if (text.endsWith('\r'))
            text.chop(1);
        return QStringLiteral("write ") + QString::fromLatin1(text);
    }
    case LineActivity::Kind::Pause:
        return QStringLiteral("pause %1 ms").arg(step.lengthMs);
    case LineActivity::Kind::Read:
        return QStringLiteral("read %1 ms: %2 bytes").arg(step.lengthMs).arg(step.bytes.size());
    case LineActivity::Kind::Drain:
        // Its length is what was left of the window: no fixed text.
        return QStringLiteral("drain: %1 bytes").arg(step.bytes.size());
    }
    return {};
}

inline QStringList StepTexts(const QVector<LineActivity>& steps)
{
    QStringList texts;
    for (const LineActivity& step : steps)
        texts << StepText(step);
    return texts;
}

// The same without what the reads brought: "read 100 ms".
inline QStringList StepOutline(const QVector<LineActivity>& steps)
{
    QStringList texts;
    for (const QString& text : StepTexts(steps))
        texts << text.section(QLatin1Char(':'), 0, 0);
    return texts;
}

// The first step that lasted less than it was asked to (a pause shorter than
// its length, a read window that closed early), as text; empty when none
// did. Only a window whose buffer filled may end early.
inline QString FirstShortStep(const QVector<LineActivity>& steps)
{
    for (const LineActivity& step : steps) {
        const bool timed = step.kind == LineActivity::Kind::Pause
                           || (step.kind == LineActivity::Kind::Read
                               && step.bytes.size() < SwitchMonitor::kReadBufferSize);
        if (timed && step.endMs - step.startMs < step.lengthMs)
            return StepText(step) + QStringLiteral(" took %1 ms").arg(step.endMs - step.startMs);
    }
    return {};
}
