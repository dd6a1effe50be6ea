// Rewriting the port-name file in place so that a kill or a power cut at
// any byte loses nothing: the next read finds the whole old file or the
// whole new one. Used where the file cannot be replaced by a new one
// (replace.h).
//
// With O the old bytes (n of them) and W the new (m): first a journal, a
// header and a copy of O, is put after where both end, at max(n, m), and
// synced; only then is W written at the start and synced, and the file cut
// to m (a cut a power cut undoes leaves the journal behind the whole W,
// which the next read keeps). The header holds a mark that no name file a save
// writes can hold (bytes never in UTF-8), n, m, hashes of O and W, and a
// hash of itself. Whatever a cut leaves, the old bytes are whole in the
// file until the journal is: a reader that finds a whole header at
// max(n, m) keeps [0, m) when it hashes as W, [0, n) when it hashes as O,
// else puts the copy back; one that finds the header (or its mark) cut
// short keeps what came before it. The rest is cut off.
#pragma once

#include <QByteArray>

// Rewrites the open file, whose bytes are `old`, with `bytes`: 0, or the
// error number. Nothing is written where no room can be had. After a
// failure the file holds `old` again, unless `back` gives the error number
// of putting it back: the journal then stays for the next read.
int RewriteThroughJournal(int fd, const QByteArray& old, const QByteArray& bytes, int& back);

// The bytes the journal of a rewrite adds after max(old size, new size).
qsizetype RewriteJournalSize(qsizetype oldSize);

// Settles a rewrite that was cut short in the file `bytes` read from
// `readFd` (the file at `path`): `bytes` become the whole old or the whole
// new file. With `onDisk` (the caller holds the file's lock) the file is
// settled too where this user may write it. 0, or the error number of a
// file that could not be settled.
int SettleInterruptedRewrite(const QByteArray& path, int readFd, QByteArray& bytes, bool onDisk);
