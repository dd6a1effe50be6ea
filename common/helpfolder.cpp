#include "common/helpfolder.h"

#include <QCoreApplication>
#include <QDir>

const char kHelpNotFoundCaption[] = "Help File Not Found";

QString HelpFolder()
{
    // A "help" folder below the working folder comes first: a run from the
    // build tree, or a site that keeps its own manuals there.
    const QDir here(QStringLiteral("help"));
    if (here.exists())
        return here.absolutePath();
    // An installed program keeps its manuals in its share folder, found from
    // wherever the program itself lies, so any working folder will do.
    if (QCoreApplication::instance()) {
        const QDir installed(QCoreApplication::applicationDirPath() + QStringLiteral("/")
                             + QStringLiteral(HELP_FOLDER_FROM_BIN));
        if (installed.exists())
            return installed.absolutePath();
    }
    return here.absolutePath();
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
