// The three pieces of the port-name file as they are written: header, one
// piece per record, trailer. Lines end in CR LF; names and the version
// string go out unchanged.
#pragma once

#include <QByteArray>
#include <QList>
#include <QTextStream>

#include "model/namefile/record.h"

void WriteNameFileHeader(QTextStream& out);
void WriteNameRecord(QTextStream& out, const NameFileRecord& record);
void WriteNameFileTrailer(QTextStream& out);

// The whole file as it is written: header, the records in order, trailer,
// in UTF-8.
QByteArray NameFileBytes(const QList<NameFileRecord>& records);
