/*
 * The constructor scans the text once and records where each known tag opens and closes. Element()
 * finds the n-th opening at or after a span's start by binary search, then the first closing after
 * its content, and checks that both lie inside the span. Outer() widens a content span back over
 * its two tags using the name lengths.
 */
#include "model/namefile/tagindex.h"

#include <algorithm>

namespace {

// Indexed by NameTag.
const std::array<QLatin1StringView, 11> kTagNames = {
    QLatin1StringView("namefile"),
    QLatin1StringView("header"),
    QLatin1StringView("namefile_version"),
    QLatin1StringView("record"),
    QLatin1StringView("versionstring"),
    QLatin1StringView("output_user_ports_num"),
    QLatin1StringView("input_cpu_ports_num"),
    QLatin1StringView("logical_address"),
    QLatin1StringView("output_user_ports_names"),
    QLatin1StringView("input_cpu_ports_names"),
    QLatin1StringView("name"),
};

constexpr qsizetype kLongestTag = 23; // "output_user_ports_names"

int TagOf(QStringView name)
{
    // Any name other than the 11 listed gives -1 and is not indexed.
    for (size_t i = 0; i < kTagNames.size(); ++i) {
        if (name == kTagNames[i])
            return int(i);
    }
    return -1;
}

qsizetype OpenLength(NameTag tag)
{
    // The "<" and ">" add 2; for "</" and ">" the close length adds 3. For "record", that is 8 and
    // 9.
    return kTagNames[size_t(tag)].size() + 2;
}

qsizetype CloseLength(NameTag tag)
{
    return kTagNames[size_t(tag)].size() + 3;
}

} // namespace

NameTagIndex::NameTagIndex(QStringView text) : m_text(text)
{
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        if (text[at] != u'<')
            continue;
        const bool closing = at + 1 < size && text[at + 1] == u'/';
        const qsizetype nameStart = at + (closing ? 2 : 1);
        // Only a short stretch is looked at after each '<', so the pass
        // stays linear whatever the text holds.
        const qsizetype limit = std::min(size, nameStart + kLongestTag + 1);
        qsizetype gt = nameStart;
        while (gt < limit && text[gt] != u'>' && text[gt] != u'<')
            ++gt;
        if (gt >= limit || text[gt] != u'>')
            continue;
        const int tag = TagOf(text.mid(nameStart, gt - nameStart));
        if (tag >= 0)
            (closing ? m_closes : m_opens)[size_t(tag)].push_back(at);
    }
}

bool NameTagIndex::Element(NameTag tag, TextSpan within, int n, TextSpan& content) const
{
    content = {};
    if (n < 1)
        return false;
    const std::vector<qsizetype>& opens = m_opens[size_t(tag)];
    const std::vector<qsizetype>& closes = m_closes[size_t(tag)];
    // Openings before the span are skipped; the n-th is counted from the first one at or after its
    // start.
    const auto first = std::lower_bound(opens.begin(), opens.end(), within.begin);
    if (opens.end() - first < n)
        return false;
    const qsizetype open = *(first + (n - 1));
    const qsizetype begin = open + OpenLength(tag);
    if (begin > within.end)
        return false;
    const auto close = std::lower_bound(closes.begin(), closes.end(), begin);
    // The closing tag must end inside the span, or the element counts as absent.
    if (close == closes.end() || *close + CloseLength(tag) > within.end)
        return false;
    content = {begin, *close};
    return true;
}

TextSpan NameTagIndex::Outer(NameTag tag, TextSpan content)
{
    return {content.begin - OpenLength(tag), content.end + CloseLength(tag)};
}
