// The three pieces of the port-name file as they are written: header, one
// piece per record, trailer. Lines end in CR LF; names and the version
// string go out unchanged.
#pragma once

#include <QTextStream>

#include "model/namefilerecord.h"

void WriteNameFileHeader(QTextStream& out);
void WriteNameRecord(QTextStream& out, const NameFileRecord& record);
void WriteNameFileTrailer(QTextStream& out);
