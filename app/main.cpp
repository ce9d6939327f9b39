// velmoran: the scene editor. `velmoran [SCENE]` opens SCENE at start-up as if it had been
// chosen in the open dialog; `velmoran --version` prints the version. More arguments are
// refused with a message on the error stream and in the error box, exit code 2.

#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/settings_qt.h"
#include "app/unit1.h"
#include "editor/start_arguments.h"

namespace {

// On X11 and Wayland desktops a display is named in the environment; without one (a console,
// an SSH session) Qt could only fail with a message about reinstalling.
bool HasDisplay() {
#if defined(__unix__) && !defined(__APPLE__)
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // The bytes of the arguments tell their number and "--version", and are the scene's path
    // (on Windows the path is read through the toolkit, which has it as UTF-16).
    const velmoran::StartRequest request = velmoran::ReadStartArguments(
        std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (request.kind == velmoran::StartRequest::Kind::kVersion) {
        std::printf("velmoran %s\n", VELMORAN_VERSION);
        return 0;
    }
    if (request.kind == velmoran::StartRequest::Kind::kUsageError)
        std::fprintf(stderr, "velmoran: %s\n", velmoran::kStartUsage);
    if (!HasDisplay()) {
        std::fputs(
            "velmoran: the editor is a desktop program and needs a graphical session (X11 or "
            "Wayland).\nRun it on a desktop, or under a virtual display: xvfb-run velmoran "
            "[SCENE]\nWithout a display, velmoran-cli lists, checks, exports and imports "
            "records.\n",
            stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmoran"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmoran"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.velmoran.Velmoran"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("io.github.velmoran.Velmoran")));

    velmoran::QtDialogs dialogs;
    if (request.kind == velmoran::StartRequest::Kind::kUsageError) {
        dialogs.ShowError(velmoran::kAppTitle, velmoran::kStartUsage);
        return 2;
    }
#ifdef _WIN32
    const QStringList arguments = QApplication::arguments();
#endif
    velmoran::QtSettingsStore settings;
    velmoran::TForm1 window(&dialogs, velmoran::Env::Default(), &settings);
    dialogs.setParent(&window);
    window.show();
    if (!request.scene.empty()) {
#ifdef _WIN32
        const std::string path = arguments.at(1).toStdString();
#else
        // The path's bytes as given: any name the system can open, whatever its encoding.
        const std::string path = request.scene;
#endif
        // Once the window is on the screen, so that the progress and any error show over it.
        QTimer::singleShot(0, &window, [&window, path] { window.editor().OpenAtStart(path); });
    }
    return QApplication::exec();
}
