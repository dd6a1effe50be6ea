#include "model/namefile/journal.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes 0xff and 0xfe are never in UTF-8, and a save writes UTF-8 only: no
// typed name puts the mark into a file.
const QByteArray kMark = QByteArrayLiteral("\xff\xfe" "namefile rewrite" "\xfe\xff");
constexpr QCryptographicHash::Algorithm kHashKind = QCryptographicHash::Sha1;
constexpr qsizetype kHashSize = 20;
// The mark, n and m, the hashes of O and W, and the header's own hash.
constexpr qsizetype kSizesAt = 20;
constexpr qsizetype kHashesAt = kSizesAt + 16;
constexpr qsizetype kHeaderSize = kHashesAt + 3 * kHashSize;

QByteArray Hash(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, kHashKind);
}

QByteArray Header(qsizetype n, qsizetype m, const QByteArray& old, const QByteArray& bytes)
{
    QByteArray header = kMark;
    char sizes[16];
    qToLittleEndian<quint64>(quint64(n), sizes);
    qToLittleEndian<quint64>(quint64(m), sizes + 8);
    header.append(sizes, sizeof sizes);
    header += Hash(old) + Hash(bytes);
    return header + Hash(header);
}

qsizetype SizeAt(const QByteArray& file, qsizetype at)
{
    const quint64 size = qFromLittleEndian<quint64>(file.constData() + at);
    return size > quint64(file.size()) ? -1 : qsizetype(size);
}

// What a file whose rewrite was cut short becomes: `restore` (the old
// bytes) put back at the start, when given, and the file cut to `size`.
struct Settlement {
    QByteArray restore;
    qsizetype size = 0;
};

// Where the old file ended, before the zeros left for a longer new one.
qsizetype EndBeforeZeros(const QByteArray& file, qsizetype at)
{
    while (at > 0 && file.at(at - 1) == '\0')
        --at;
    return at;
}

bool AllZero(const QByteArray& file, qsizetype from, qsizetype to)
{
    return std::all_of(file.constData() + from, file.constData() + to, [](char c) { return c == '\0'; });
}

// The old file before `at`, past the zeros left for a longer new one, when
// nothing says its size: taken only where a name file ends there.
std::optional<Settlement> NameFileBefore(const QByteArray& file, qsizetype at)
{
    const qsizetype end = EndBeforeZeros(file, at);
    if (!file.first(end).trimmed().endsWith("</namefile>"))
        return std::nullopt;
    return Settlement{{}, end};
}

// A header cut short at `at`: the rewrite never began, the old file is
// what comes before it (its size, where whole, says exactly).
std::optional<Settlement> FromHeaderCutShort(const QByteArray& file, qsizetype at)
{
    const qsizetype have = file.size() - at;
    if (have < kSizesAt + 8)
        return NameFileBefore(file, at);
    const qsizetype n = SizeAt(file, at + kSizesAt);
    if (n < 0 || n > at || !AllZero(file, n, at))
        return std::nullopt;
    if (have >= kHashesAt) {
        const qsizetype m = SizeAt(file, at + kSizesAt + 8);
        if (m < 0 || std::max(n, m) != at)
            return std::nullopt;
    }
    return Settlement{{}, n};
}

std::optional<Settlement> FromHeader(const QByteArray& file, qsizetype at)
{
    if (file.size() - at < kHeaderSize)
        return FromHeaderCutShort(file, at);
    const QByteArrayView header(file.constData() + at, kHeaderSize);
    if (Hash(header.first(kHeaderSize - kHashSize)) != header.last(kHashSize))
        return std::nullopt;
    const qsizetype n = SizeAt(file, at + kSizesAt);
    const qsizetype m = SizeAt(file, at + kSizesAt + 8);
    if (n < 0 || m < 0 || std::max(n, m) != at)
        return std::nullopt;
    const QByteArrayView oldHash = header.sliced(kHashesAt, kHashSize);
    if (Hash(QByteArrayView(file).first(m)) == header.sliced(kHashesAt + kHashSize, kHashSize))
        return Settlement{{}, m};
    if (Hash(QByteArrayView(file).first(n)) == oldHash)
        return Settlement{{}, n};
    const QByteArray copy = file.mid(at + kHeaderSize, n);
    if (copy.size() == n && Hash(copy) == oldHash)
        return Settlement{copy, n};
    return std::nullopt;
}

// A mark cut short at the file's end: the rewrite never began.
std::optional<Settlement> FromMarkCutShort(const QByteArray& file)
{
    for (qsizetype cut = std::min(kMark.size() - 1, file.size()); cut > 0; --cut) {
        if (file.endsWith(kMark.first(cut)))
            return NameFileBefore(file, file.size() - cut);
    }
    return std::nullopt;
}

// The mark's first byte is never in UTF-8: looked for alone, it costs a
// file a save wrote next to nothing.
qsizetype FindMark(const QByteArray& file, qsizetype from)
{
    for (qsizetype at = file.indexOf(kMark.front(), from); at >= 0; at = file.indexOf(kMark.front(), at + 1)) {
        if (QByteArrayView(file).sliced(at).startsWith(kMark))
            return at;
    }
    return -1;
}

std::optional<Settlement> FindInterrupted(const QByteArray& file)
{
    for (qsizetype at = FindMark(file, 0); at >= 0; at = FindMark(file, at + 1)) {
        if (auto found = FromHeader(file, at))
            return found;
    }
    return FromMarkCutShort(file);
}

int WriteAllAt(int fd, const QByteArray& bytes, off_t offset)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        done += n;
    }
    return 0;
}

int Sync(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

int CutTo(int fd, qsizetype size)
{
    return ::ftruncate(fd, off_t(size)) == 0 ? Sync(fd) : errno;
}

// The old bytes are on disk before the journal that holds them goes.
int Settle(int fd, const Settlement& settlement)
{
    int failure = WriteAllAt(fd, settlement.restore, 0);
    if (failure == 0 && !settlement.restore.isEmpty())
        failure = Sync(fd);
    return failure == 0 ? CutTo(fd, settlement.size) : failure;
}

} // namespace

qsizetype RewriteJournalSize(qsizetype oldSize)
{
    return kHeaderSize + oldSize;
}

int RewriteThroughJournal(int fd, const QByteArray& old, const QByteArray& bytes, int& back)
{
    back = 0;
    const qsizetype n = old.size();
    const qsizetype m = bytes.size();
    const qsizetype at = std::max(n, m);
    const QByteArray journal = Header(n, m, old, bytes) + old;
    // Room first, so a full disk fails before anything is written.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(n), off_t(at + journal.size() - n)) != 0 && errno != EOPNOTSUPP
        && errno != ENOSYS)
        return errno;
    int failure = WriteAllAt(fd, journal, off_t(at));
    if (failure == 0)
        failure = Sync(fd);
    if (failure != 0) {
        // The old bytes are untouched; a tail left behind goes with the
        // next read.
        CutTo(fd, n);
        return failure;
    }
    failure = WriteAllAt(fd, bytes, 0);
    if (failure == 0)
        failure = Sync(fd);
    // The cut needs no sync of its own: where a power cut undoes it, the
    // journal is back behind the whole new bytes, and the next read keeps
    // them by their hash.
    if (failure == 0 && ::ftruncate(fd, off_t(m)) != 0)
        failure = errno;
    if (failure != 0)
        back = Settle(fd, Settlement{old, n});
    return failure;
}

int SettleInterruptedRewrite(const QByteArray& path, int readFd, QByteArray& bytes, bool onDisk)
{
    const std::optional<Settlement> found = FindInterrupted(bytes);
    if (!found)
        return 0;
    bytes = found->restore.isEmpty() ? bytes.first(found->size) : found->restore;
    if (!onDisk)
        return 0;
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    // A reader who may not write the file reads it as it will be settled.
    if (fd < 0)
        return errno == EACCES || errno == EPERM || errno == EROFS ? 0 : errno;
    struct stat read {}, written {};
    int failure = ::fstat(readFd, &read) != 0 || ::fstat(fd, &written) != 0 ? errno : 0;
    // Another file under the name meanwhile is no business of this read.
    if (failure == 0 && read.st_dev == written.st_dev && read.st_ino == written.st_ino)
        failure = Settle(fd, *found);
    ::close(fd);
    return failure;
}
