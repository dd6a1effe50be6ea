// Element lookup in the port-name file's tagged text.
#pragma once

#include <QString>

// The text between the n-th (1-based) "<tag>" and the first "</tag>" after
// it, line breaks included. False, with an empty content, when the text is
// empty or holds fewer than n such elements. Tags of this format never
// nest, so the n-th match is the n-th element.
bool TagContent(const QString& text, const QString& tag, int n, QString& content);
