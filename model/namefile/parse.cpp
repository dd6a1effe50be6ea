#include "model/namefile/parse.h"

#include <algorithm>
#include <vector>

#include "model/namefile/tagindex.h"
#include "model/versionstyle.h"

namespace {

const int MaxCount = 255;

bool ToNumber(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok;
}

bool ToCount(const QString& text, int& value)
{
    return ToNumber(text, value) && value >= 0 && value <= MaxCount;
}

// Names 1..count of a names section: the i-th "name" element, or the
// default name of that number when the section has fewer.
QStringList NamesOfSection(const NameTagIndex& tags, TextSpan section, int count, const QString& defaultFormat)
{
    QStringList names;
    names.reserve(count);
    for (int i = 1; i <= count; ++i) {
        TextSpan name;
        names.append(tags.Element(NameTag::Name, section, i, name) ? tags.Text(name) : defaultFormat.arg(i));
    }
    return names;
}

QString DefaultInputName(VersionStyle style)
{
    switch (style) {
    case VersionStyle::Dim: return QStringLiteral("Cpu %1");
    case VersionStyle::InOut: return QStringLiteral("Input %1");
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

// The record whose element content is `text` within the indexed file.
bool ParseRecordAt(const NameTagIndex& tags, TextSpan text, NameFileRecord& record)
{
    record = NameFileRecord();
    if (text.begin == text.end)
        return false;
    TextSpan version, outputsText, inputsText, outputNames, inputNames, addressText;
    if (!tags.Element(NameTag::VersionString, text, 1, version)
        || !tags.Element(NameTag::Outputs, text, 1, outputsText)
        || !tags.Element(NameTag::Inputs, text, 1, inputsText)
        || !tags.Element(NameTag::OutputNames, text, 1, outputNames)
        || !tags.Element(NameTag::InputNames, text, 1, inputNames)
        || !tags.Element(NameTag::Address, text, 1, addressText))
        return false;
    int inputs = 0, outputs = 0, address = 0;
    // The counts size the name lists: a count out of range would allocate
    // without bound, so such a record is dropped like one that is no number.
    if (!ToCount(tags.Text(inputsText), inputs) || !ToCount(tags.Text(outputsText), outputs)
        || !ToNumber(tags.Text(addressText), address))
        return false;
    record.versionString = tags.Text(version);
    const VersionStyle style = StyleOfVersion(record.versionString);
    record.inputs = inputs;
    record.outputs = outputs;
    record.logicalAddress = address;
    record.inputNames = NamesOfSection(tags, inputNames, inputs, DefaultInputName(style));
    record.outputNames = NamesOfSection(tags, outputNames, outputs, DefaultOutputName(style));
    return true;
}

// True when the text holds nothing but white space outside the spans.
bool OnlySpaceOutside(const QString& text, std::vector<TextSpan> spans)
{
    std::sort(spans.begin(), spans.end(), [](TextSpan a, TextSpan b) { return a.begin < b.begin; });
    qsizetype at = 0;
    auto spaceUpTo = [&](qsizetype end) {
        for (; at < end; ++at) {
            if (!text.at(at).isSpace())
                return false;
        }
        return true;
    };
    for (const TextSpan& span : spans) {
        if (!spaceUpTo(span.begin))
            return false;
        at = std::max(at, span.end);
    }
    return spaceUpTo(text.size());
}

} // namespace

bool ParseNameRecord(const QString& text, NameFileRecord& record)
{
    const NameTagIndex tags(text);
    return ParseRecordAt(tags, tags.Whole(), record);
}

bool ParseNameFile(const QString& text, QList<NameFileRecord>& records)
{
    ParsedNameFile file = ParseNameFileText(text);
    records += file.records;
    return file.parsed;
}

ParsedNameFile ParseNameFileText(const QString& text)
{
    ParsedNameFile file;
    const NameTagIndex tags(text);
    TextSpan body, header, version;
    if (!tags.Element(NameTag::NameFile, tags.Whole(), 1, body)
        || !tags.Element(NameTag::Header, body, 1, header)
        || !tags.Element(NameTag::Version, header, 1, version)
        || tags.Text(version) != QLatin1String("1.1"))
        return file;
    file.parsed = true;
    const TextSpan whole = NameTagIndex::Outer(NameTag::NameFile, body);
    // What the parser entered: the namefile tags, the header and the records.
    std::vector<TextSpan> read = {{whole.begin, body.begin}, NameTagIndex::Outer(NameTag::Header, header),
                                  {body.end, whole.end}};
    // An opening left unclosed runs its element up to the next closing: a
    // record that begins inside the header or the record before it holds
    // text the records do not carry.
    bool overlapping = false;
    qsizetype readUpTo = read[1].end;
    TextSpan recordText;
    for (int n = 1; tags.Element(NameTag::Record, body, n, recordText); ++n) {
        const TextSpan outer = NameTagIndex::Outer(NameTag::Record, recordText);
        overlapping = overlapping || outer.begin < readUpTo;
        readUpTo = std::max(readUpTo, outer.end);
        read.push_back(outer);
        NameFileRecord record;
        if (ParseRecordAt(tags, recordText, record))
            file.records.append(record);
        else
            ++file.skipped;
    }
    file.unread = overlapping || tags.Openings(NameTag::Record) > file.records.size() + file.skipped
        || !OnlySpaceOutside(text, read);
    return file;
}
