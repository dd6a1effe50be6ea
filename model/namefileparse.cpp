/*
 * Turns the file's text into records. ParseNameFile requires a namefile element whose header gives
 * version 1.1, then parses each record element in turn, skipping any that fail without stopping.
 * ParseNameRecord needs all six fields, counts from 0 to 255 and a decimal address. It fills each
 * name list to its count, using a default pattern chosen by the version string's style for any
 * missing name.
 */
#include "model/namefileparse.h"

#include "model/tagcontent.h"
#include "model/versionstyle.h"

namespace {

const int MaxCount = 255;

bool ToNumber(const QString& text, int& value)
{
    bool ok = false;
    // Base 10 only; text that is empty or not a number fails.
    value = text.toInt(&ok, 10);
    return ok;
}

bool ToCount(const QString& text, int& value)
{
    return ToNumber(text, value) && value >= 0 && value <= MaxCount;
}

QStringList NamesOfSection(const QString& section, int count, const QString& defaultFormat)
{
    QStringList names;
    // Name i is the i-th <name> in the section. For example, count 3 with two names in Dim style
    // makes the third input "Cpu 3".
    for (int i = 1; i <= count; ++i) {
        QString name;
        if (!TagContent(section, QStringLiteral("name"), i, name))
            name = defaultFormat.arg(i);
        names.append(name);
    }
    return names;
}

QString DefaultInputName(VersionStyle style)
{
    switch (style) {
    case VersionStyle::Dim: return QStringLiteral("Cpu %1");
    case VersionStyle::InOut: return QStringLiteral("Input %1");
    // Any other style uses the combined label.
    default: return QStringLiteral("In/Cpu %1");
    }
}

QString DefaultOutputName(VersionStyle style)
{
    switch (style) {
    case VersionStyle::Dim: return QStringLiteral("User %1");
    case VersionStyle::InOut: return QStringLiteral("Output %1");
    default: return QStringLiteral("Out/User %1");
    }
}

} // namespace

bool ParseNameRecord(const QString& text, NameFileRecord& record)
{
    // The record is reset first, so any failure leaves it empty.
    record = NameFileRecord();
    if (text.isEmpty())
        return false;
    QString version, outputsText, inputsText, outputNames, inputNames, addressText;
    if (!TagContent(text, QStringLiteral("versionstring"), 1, version)
        || !TagContent(text, QStringLiteral("output_user_ports_num"), 1, outputsText)
        || !TagContent(text, QStringLiteral("input_cpu_ports_num"), 1, inputsText)
        || !TagContent(text, QStringLiteral("output_user_ports_names"), 1, outputNames)
        || !TagContent(text, QStringLiteral("input_cpu_ports_names"), 1, inputNames)
        || !TagContent(text, QStringLiteral("logical_address"), 1, addressText))
        return false;
    int inputs = 0, outputs = 0, address = 0;
    // The counts size the name lists: a count out of range would allocate
    // without bound, so such a record is dropped like one that is no number.
    if (!ToCount(inputsText, inputs) || !ToCount(outputsText, outputs) || !ToNumber(addressText, address))
        return false;
    const VersionStyle style = StyleOfVersion(version);
    record.versionString = version;
    record.inputs = inputs;
    record.outputs = outputs;
    record.logicalAddress = address;
    record.inputNames = NamesOfSection(inputNames, inputs, DefaultInputName(style));
    record.outputNames = NamesOfSection(outputNames, outputs, DefaultOutputName(style));
    return true;
}

bool ParseNameFile(const QString& text, QList<NameFileRecord>& records)
{
    QString body, header, version;
    if (!TagContent(text, QStringLiteral("namefile"), 1, body)
        || !TagContent(body, QStringLiteral("header"), 1, header)
        || !TagContent(header, QStringLiteral("namefile_version"), 1, version)
        || version != QLatin1String("1.1"))
        return false;
    QString recordText;
    // The loop stops at the first n with no closed record element. Records that parse are appended
    // in file order to what the list already holds.
    for (int n = 1; TagContent(body, QStringLiteral("record"), n, recordText); ++n) {
        NameFileRecord record;
        if (ParseNameRecord(recordText, record))
            records.append(record);
    }
    return true;
}
