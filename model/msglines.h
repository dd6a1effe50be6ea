#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// Monitor message lines travel as Latin-1 bytes in both directions, so
// every byte of a unit's version string (its CR included) passes unchanged.
// Lines end at LF only; a CR inside a line is part of it.

QByteArray MsgLineToBytes(const QString &line);
QString MsgLineFromBytes(const QByteArray &bytes);

// Every whole line the device holds now, in order, each with its line end;
// a trailing part without LF stays in the device for the next call.
QStringList ReadCompleteMsgLines(QIODevice &device);
