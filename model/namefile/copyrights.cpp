/*
 * Turns the port-name file's read rights into the rights of a copy owned by this user. Entries
 * parses the system's little-endian ACL blob into tagged entries, and Encoded writes them back in
 * sorted order. AclForCopy edits the parsed list: the file's owner keeps its rights through a
 * named entry, and the group entry gives nothing when the copy lost the group. GiveCopyTheAcl
 * first moves the open copy into the file's group, then sets the edited ACL, and falls back to
 * owner-only mode bits.
 */
#include "model/namefile/copyrights.h"

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "model/namefile/read.h"

namespace {

// The system's form of an access ACL: a version, then entries sorted by
// tag and then id.
constexpr quint32 kAclVersion = 2;
constexpr quint16 kUserObj = 0x01;
constexpr quint16 kUser = 0x02;
constexpr quint16 kGroupObj = 0x04;
constexpr quint16 kGroup = 0x08;
constexpr quint16 kMask = 0x10;

struct Entry {
    quint16 tag;
    quint16 perm;
    quint32 id;
};

QList<Entry> Entries(const QByteArray& acl)
{
    QList<Entry> entries;
    // A blob of the wrong size or version yields no entries, which AclForCopy treats as no ACL.
    // For example, 28 bytes of version 2 give three entries, at offsets 4, 12 and 20.
    if (acl.size() < 4 || (acl.size() - 4) % 8 != 0 || qFromLittleEndian<quint32>(acl.constData()) != kAclVersion)
        return entries;
    for (qsizetype at = 4; at < acl.size(); at += 8)
        entries.append({qFromLittleEndian<quint16>(acl.constData() + at),
                        qFromLittleEndian<quint16>(acl.constData() + at + 2),
                        qFromLittleEndian<quint32>(acl.constData() + at + 4)});
    return entries;
}

QByteArray Encoded(QList<Entry> entries)
{
    // Appended entries (a new named user or a mask) arrive out of order, so the list is sorted
    // here by tag, then id, as the system's form needs.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.tag != b.tag ? a.tag < b.tag : a.id < b.id; });
    QByteArray acl(4 + 8 * entries.size(), '\0');
    qToLittleEndian<quint32>(kAclVersion, acl.data());
    char* at = acl.data() + 4;
    for (const Entry& entry : entries) {
        qToLittleEndian<quint16>(entry.tag, at);
        qToLittleEndian<quint16>(entry.perm, at + 2);
        qToLittleEndian<quint32>(entry.id, at + 4);
        at += 8;
    }
    return acl;
}

Entry* Find(QList<Entry>& entries, quint16 tag, quint32 id)
{
    for (Entry& entry : entries) {
        // An id of -1 matches any entry of the tag, which is how the single owner, group and mask
        // entries are found.
        if (entry.tag == tag && (id == quint32(-1) || entry.id == id))
            return &entry;
    }
    return nullptr;
}

// The file's ACL for a copy of this user's; empty when it is none the
// system would take.
QByteArray AclForCopy(const CopyRights& rights, bool groupKept)
{
    QList<Entry> entries = Entries(rights.acl);
    const Entry* owner = Find(entries, kUserObj, quint32(-1));
    if (!owner)
        return QByteArray();
    const quint16 ownerRights = owner->perm;
    // When this user owns the file, the owner entry already covers the owner and no named entry is
    // needed.
    if (rights.owner != ::geteuid()) {
        if (Entry* named = Find(entries, kUser, rights.owner)) {
            named->perm = ownerRights;
        } else {
            entries.append({kUser, ownerRights, rights.owner});
        }
        // A named entry needs a mask; one that leaves the group's entry
        // as it was.
        if (!Find(entries, kMask, quint32(-1))) {
            // The mask is the union of the owner's rights and every named user, group and named
            // group entry, so the mask takes no right from any of them. With owner rw and group r,
            // the mask is rw.
            quint16 mask = ownerRights;
            for (const Entry& entry : std::as_const(entries)) {
                if (entry.tag == kUser || entry.tag == kGroupObj || entry.tag == kGroup)
                    mask |= entry.perm;
            }
            entries.append({kMask, mask, quint32(-1)});
        }
    }
    if (!groupKept) {
        if (Entry* group = Find(entries, kGroupObj, quint32(-1)))
            group->perm = 0;
    }
    return Encoded(entries);
}

} // namespace

CopyRights CopyRightsOf(const NameFileContents& file)
{
    // Only the read and write bits are kept: 0755 gives 0644.
    return CopyRights{file.mode & 0666, file.group, file.owner, file.acl};
}

int GiveCopyTheAcl(int fd, const CopyRights& rights)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    // The group is changed only when it differs and the system allows it. On success the recorded
    // group is updated, so the check on the next line counts it as kept.
    if (rights.group != gid_t(-1) && info.st_gid != rights.group && ::fchown(fd, uid_t(-1), rights.group) == 0)
        info.st_gid = rights.group;
    const QByteArray acl = AclForCopy(rights, rights.group == gid_t(-1) || info.st_gid == rights.group);
    if (!acl.isEmpty() && ::fsetxattr(fd, kAccessAcl, acl.constData(), size_t(acl.size()), 0) == 0)
        return 0;
    // Also reached when the file had no usable ACL: the copy then keeps only its owner's read and
    // write bits.
    return ::fchmod(fd, info.st_mode & 0600) == 0 ? 0 : errno;
}
