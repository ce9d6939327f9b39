// velmoran: the scene editor. `velmoran [SCENE]` opens SCENE at start-up as if it had been
// chosen in the open dialog.

#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include <cstdio>

#include "app/dialogs.h"
#include "app/unit1.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmoran"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmoran"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.velmoran.Velmoran"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("io.github.velmoran.Velmoran")));

    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2) {
        std::fputs("usage: velmoran [SCENE]\n", stderr);
        return 2;
    }

    velmoran::QtDialogs dialogs;
    velmoran::TForm1 window(&dialogs);
    window.show();
    if (arguments.size() == 2) {
        const QString path = arguments.at(1);
        // Once the window is on the screen, so that the progress and any error show over it.
        QTimer::singleShot(0, &window, [&window, path] { window.OpenAtStart(path); });
    }
    return QApplication::exec();
}
