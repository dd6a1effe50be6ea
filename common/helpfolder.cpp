#include "common/helpfolder.h"

#include <QDir>

const char kHelpNotFoundCaption[] = "Help File Not Found";

QString HelpFolder()
{
    return QDir(QStringLiteral("help")).absolutePath();
}

QString HelpNotFoundText()
{
    // The box shows rich text: the path must not be read as markup.
    const QString folder = QDir::toNativeSeparators(HelpFolder() + "/").toHtmlEscaped();
    return QStringLiteral("<p>The help file was not found.  See if there is a HELP folder in the "
                          "directory in which the TVT was installed (usually %1).  If there "
                          "isn't, then reinstall the TVT.")
        .arg(folder);
}
