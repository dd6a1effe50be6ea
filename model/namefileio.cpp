#include "model/namefileio.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "model/debugtrace.h"
#include "model/namefileparse.h"
#include "model/namefilewrite.h"

NameFileContents ReadNameFileContents(const QString& fileName)
{
    NameFileContents contents;
    QFile file(fileName);
    if (!file.exists())
        return contents;
    contents.exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(debugTrace) << "vbe: didnt open file";
        contents.readable = false;
        contents.readError = file.errorString();
        return contents;
    }
    contents.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        contents.readable = false;
        contents.readError = file.errorString();
        contents.bytes.clear();
        return contents;
    }
    contents.parsed = ParseNameFile(QString::fromUtf8(contents.bytes), contents.records, &contents.skipped);
    return contents;
}

QList<NameFileRecord> ReadNameFile(const QString& fileName, bool* readable)
{
    NameFileContents contents = ReadNameFileContents(fileName);
    if (readable)
        *readable = contents.readable;
    return contents.records;
}

bool WriteNameFile(const QString& fileName, const QList<NameFileRecord>& records, QString* error)
{
    // A file the user made read-only stays as it is; the rename below
    // would replace it all the same.
    if (QFileInfo::exists(fileName) && ::access(QFile::encodeName(fileName).constData(), W_OK) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    WriteNameFileHeader(out);
    for (const NameFileRecord& record : records)
        WriteNameRecord(out, record);
    WriteNameFileTrailer(out);
    out.flush();
    if (out.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
