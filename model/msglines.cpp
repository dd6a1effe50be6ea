/*
 * Converts monitor lines between QString and Latin-1 bytes, and splits what a device has buffered
 * into whole LF-ended lines.
 */
#include "model/msglines.h"

#include <QIODevice>

QByteArray MsgLineToBytes(const QString &line)
{
    return line.toLatin1();
}

QString MsgLineFromBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

QStringList ReadCompleteMsgLines(QIODevice &device)
{
    QStringList lines;
    while (device.canReadLine())  // looks for LF only
        lines << MsgLineFromBytes(device.readLine());
    return lines;
}
