/*
 * Serializes records into the file's tagged text. The header carries version 1.1, and each record
 * writes its version string, counts and address, then its output and input name sections. A
 * trailer follows, and NameFileBytes collects the whole text as UTF-8 bytes.
 */
#include "model/namefile/write.h"

#include <QIODevice>

namespace {

void WriteNames(QTextStream& out, const char* sectionTag, const QStringList& names, int count)
{
    out << '<' << sectionTag << ">\r\n";
    // Exactly `count` names are written. value(i) gives an empty name past the list's end, and
    // names beyond the count are dropped.
    for (int i = 0; i < count; ++i)
        out << "<name>" << names.value(i) << "</name>\r\n";
    out << "</" << sectionTag << ">\r\n";
}

} // namespace

void WriteNameFileHeader(QTextStream& out)
{
    // This version matches the one ParseNameFile requires.
    out << "<namefile>\r\n<header>\r\n<namefile_version>1.1</namefile_version>\r\n</header>\r\n";
}

void WriteNameRecord(QTextStream& out, const NameFileRecord& record)
{
    out << "\r\n<record>\r\n";
    out << "<versionstring>" << record.versionString << "</versionstring>\r\n";
    out << "<output_user_ports_num>" << record.outputs << "</output_user_ports_num>\r\n";
    out << "<input_cpu_ports_num>" << record.inputs << "</input_cpu_ports_num>\r\n";
    out << "<logical_address>" << record.logicalAddress << "</logical_address>\r\n";
    WriteNames(out, "output_user_ports_names", record.outputNames, record.outputs);
    WriteNames(out, "input_cpu_ports_names", record.inputNames, record.inputs);
    out << "</record>\r\n\r\n";
}

void WriteNameFileTrailer(QTextStream& out)
{
    out << "\r\n</namefile>";
}

QByteArray NameFileBytes(const QList<NameFileRecord>& records)
{
    QByteArray bytes;
    QTextStream out(&bytes, QIODevice::WriteOnly);
    out.setEncoding(QStringConverter::Utf8);
    WriteNameFileHeader(out);
    for (const NameFileRecord& record : records)
        WriteNameRecord(out, record);
    WriteNameFileTrailer(out);
    // The flush moves the stream's buffered text into `bytes` before it is returned.
    out.flush();
    return bytes;
}
