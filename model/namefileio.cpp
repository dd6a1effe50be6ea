#include "model/namefileio.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include "model/debugtrace.h"
#include "model/namefileparse.h"
#include "model/namefilewrite.h"

QList<NameFileRecord> ReadNameFile(const QString& fileName, bool* readable)
{
    QList<NameFileRecord> records;
    if (readable)
        *readable = true;
    QFile file(fileName);
    if (!file.exists())
        return records;
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(debugTrace) << "vbe: didnt open file";
        if (readable)
            *readable = false;
        return records;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (readable)
            *readable = false;
        return records;
    }
    ParseNameFile(QString::fromUtf8(bytes), records);
    return records;
}

bool WriteNameFile(const QString& fileName, const QList<NameFileRecord>& records)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    WriteNameFileHeader(out);
    for (const NameFileRecord& record : records)
        WriteNameRecord(out, record);
    WriteNameFileTrailer(out);
    out.flush();
    if (out.status() != QTextStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
