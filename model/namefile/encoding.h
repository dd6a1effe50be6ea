// The port-name file's bytes as text. The program writes UTF-8; other
// writers and editors may have stored names in Latin-1.
#pragma once

#include <QByteArray>
#include <QString>

// The bytes as UTF-8 where they are UTF-8, and every byte that is not part
// of a valid UTF-8 sequence as the Latin-1 character it stands for, so a
// name shows and is saved again as the characters it was, never as U+FFFD.
// `exact` is false when any byte had to be read so: written back, such a
// file changes bytes.
QString DecodeNameFileBytes(const QByteArray& bytes, bool& exact);
