#include "common/helpbrowser.h"

#include <QByteArray>
#include <QUrl>
#include <QVariant>

#include "common/regularfile.h"

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    // Pictures and style sheets come relative to the page.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (!url.isLocalFile() && !url.scheme().isEmpty())
        return QTextBrowser::loadResource(type, name);
    QByteArray contents;
    ReadRegularFile(url.isLocalFile() ? url.toLocalFile() : url.path(), contents);
    // Empty, never null: on a null answer the document would open the file
    // itself, blocking like any plain open.
    return QVariant(contents);
}
