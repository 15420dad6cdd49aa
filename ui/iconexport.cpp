// Writes the main window's icon (or the error list's) as PNG files, one per
// size, for the desktop's icon theme and the Windows resources: FOLDER/<size>.png.
//
//   iconexport FOLDER [errorlist]
#include "icons.h"

#include <QDir>
#include <QGuiApplication>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2 && !(argc == 3 && qstrcmp(argv[2], "errorlist") == 0))
        return 2;
    const QIcon icon = argc == 3 ? ErrorListIcon() : MainWindowIcon();
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        if (!icon.pixmap(size, size).save(folder.filePath(QStringLiteral("%1.png").arg(size))))
            return 1;
    }
    return 0;
}
