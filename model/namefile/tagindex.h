// The tags of the port-name file in one text, found in a single pass. Each
// element lookup is then a binary search over positions, not a search of
// the text from its start, so a file of many records is read in time
// proportional to its size.
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <vector>

enum class NameTag {
    NameFile,
    Header,
    Version,
    Record,
    VersionString,
    Outputs,
    Inputs,
    Address,
    OutputNames,
    InputNames,
    Name,
};

// A piece of the indexed text, from begin up to (not including) end.
struct TextSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
};

class NameTagIndex {
public:
    // The text must outlive the index.
    explicit NameTagIndex(QStringView text);

    TextSpan Whole() const { return {0, m_text.size()}; }
    QString Text(TextSpan span) const { return m_text.mid(span.begin, span.end - span.begin).toString(); }

    // The n-th (1-based) element of the tag inside `within`: its n-th
    // opening tag there, up to the first closing tag after it, both wholly
    // inside `within`; `content` is what lies between them. False when
    // `within` holds fewer opening tags, or none closed after the n-th.
    // The same as searching `within` alone for "<tag>(.*)</tag>" with
    // minimal matching, each search one character after the previous
    // match's start: tags of this format do not nest, and an opening tag
    // left unclosed takes in what follows up to the next closing tag.
    bool Element(NameTag tag, TextSpan within, int n, TextSpan& content) const;

    // The whole element around a content Element() gave: its tags included.
    static TextSpan Outer(NameTag tag, TextSpan content);

    // How many opening tags of the kind the whole text holds.
    int Openings(NameTag tag) const { return int(m_opens[size_t(tag)].size()); }

private:
    static constexpr int kTags = int(NameTag::Name) + 1;

    QStringView m_text;
    // Where each "<tag>" and "</tag>" begins, in ascending order.
    std::array<std::vector<qsizetype>, kTags> m_opens;
    std::array<std::vector<qsizetype>, kTags> m_closes;
};
