// The viewer of both roles' manuals.
#pragma once

#include <QTextBrowser>

// A text browser that reads local files, the page and what it refers to,
// only when they are regular files (ReadRegularFile): a named pipe or a
// device in the help folder reads as missing instead of blocking the
// program's only thread.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
};
