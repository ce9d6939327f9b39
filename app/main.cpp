// velmoran: the scene editor. `velmoran [SCENE]` opens SCENE at start-up as if it had been
// chosen in the open dialog; `velmoran --help` prints the usage, `velmoran --version` the
// version. More arguments or an unknown option are refused with a message on the error stream
// and, where there is a display, in the error box; exit code 2 either way.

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
#include "editor/journal.h"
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
    // The bytes of the arguments tell their number and the options, and are the scene's path
    // (on Windows the path is read through the toolkit, which has it as UTF-16).
    const velmoran::StartRequest request = velmoran::ReadStartArguments(
        std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (request.kind == velmoran::StartRequest::Kind::kVersion) {
        std::printf("velmoran %s\n", VELMORAN_VERSION);
        return 0;
    }
    if (request.kind == velmoran::StartRequest::Kind::kHelp) {
        std::fputs(velmoran::kStartHelp, stdout);
        return 0;
    }
    const bool usage_error = request.kind == velmoran::StartRequest::Kind::kUsageError;
    if (usage_error)
        std::fprintf(stderr, "velmoran: %s\n", request.message.c_str());
    if (usage_error && !HasDisplay())
        return 2;
    if (!HasDisplay()) {
        std::fputs(
            "velmoran: the editor is a desktop program and needs a graphical session (X11 or "
            "Wayland).\nRun it on a desktop, or under a virtual display: xvfb-run -a "
            "velmoran [SCENE]\nWithout a display, velmoran-cli lists, checks, exports and imports "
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
    if (usage_error) {
        dialogs.ShowError(velmoran::kAppTitle, request.message, {});
        return 2;
    }
#ifdef _WIN32
    const QStringList arguments = QApplication::arguments();
#endif
    velmoran::QtSettingsStore settings;
    velmoran::TForm1 window(&dialogs, velmoran::Env::Default(), &settings);
    dialogs.setParent(&window);
    window.presenter().KeepJournalsIn(velmoran::RecoveryFolder());
    window.show();
    if (request.scene.empty())
        QTimer::singleShot(0, &window, [&window] { window.presenter().OfferRecoveryAtStart(); });
    if (!request.scene.empty()) {
#ifdef _WIN32
        // The scene follows "--" when that comes first.
        const std::string path =
            arguments.at(arguments.at(1) == QStringLiteral("--") ? 2 : 1).toStdString();
#else
        // The path's bytes as given: any name the system can open, whatever its encoding.
        const std::string path = request.scene;
#endif
        // Once the window is on the screen, so that the progress and any error show over it.
        QTimer::singleShot(0, &window, [&window, path] { window.presenter().OpenAtStart(path); });
    }
    return QApplication::exec();
}
