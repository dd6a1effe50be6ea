#include "model/namefileio.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes the bytes to a new file beside the target and renames it over the
// target only once they are all on disk, so that a failure at any step
// leaves the old file as it was. The new file takes the old one's
// permissions; a link is followed to the file it names.
bool ReplaceFile(const QString& fileName, const QByteArray& bytes, QString& error)
{
    QByteArray path = QFile::encodeName(fileName);
    const QFileInfo info(fileName);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        path = QFile::encodeName(info.canonicalFilePath());
    struct stat old {};
    const bool existed = ::stat(path.constData(), &old) == 0;
    // A file the user made read-only stays as it is, although the rename
    // below could replace it.
    if (existed && ::access(path.constData(), W_OK) != 0) {
        error = SystemReason(errno);
        return false;
    }
    QByteArray temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = SystemReason(errno);
        return false;
    }
    mode_t mode = old.st_mode & 07777;
    if (!existed) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int failure = ::fchmod(fd, mode) == 0 ? 0 : errno;
    for (qsizetype done = 0; failure == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno != EINTR)
            failure = errno;
        else if (n > 0)
            done += n;
    }
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(temp.constData(), path.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temp.constData());
        error = SystemReason(failure);
        return false;
    }
    return true;
}

} // namespace

bool WriteNameFile(const QString& fileName, const QList<NameFileRecord>& records, QString* error)
{
    QByteArray bytes;
    QTextStream out(&bytes, QIODevice::WriteOnly);
    out.setEncoding(QStringConverter::Utf8);
    WriteNameFileHeader(out);
    for (const NameFileRecord& record : records)
        WriteNameRecord(out, record);
    WriteNameFileTrailer(out);
    out.flush();
    QString reason;
    if (ReplaceFile(fileName, bytes, reason))
        return true;
    if (error)
        *error = reason;
    return false;
}
