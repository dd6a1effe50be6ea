// Writes the program's window icon as PNG files for the desktop's icon
// theme: render_icon <folder> <size>..., one <folder>/<size>.png per size,
// scaled without smoothing so the two-colour picture stays sharp.
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

#include "common/programicon.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_icon <folder> <size>...\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QImage icon = ProgramIcon().toImage();
    for (int i = 2; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        const QString file = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/%1.png").arg(size);
        if (size <= 0 || !icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(file)) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
