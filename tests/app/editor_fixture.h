#pragma once

// One editor window per test, with scripted dialogs and a temporary folder for its files.

#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/unit1.h"
#include "app_test_support.h"

namespace velmoran::apptest {

struct Editor {
    explicit Editor(Env* env = Env::Default()) : window(std::make_unique<TForm1>(&dialogs, env)) {}

    TForm1& w() { return *window; }

    // Shows the window on the (offscreen) screen, so that clicks reach it as a user's would.
    bool Show() {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Writes `document` as a scene file called `name` in the temporary folder.
    QString WriteScene(const SceneDocument& document,
                       const QString& name = QStringLiteral("scene2.bin")) {
        const QString path = folder.filePath(name);
        WriteFile(path, SceneFileBytes(document));
        return path;
    }

    // Chooses `path` in the open dialog and runs the open command.
    void Open(const QString& path) {
        dialogs.Answer({path});
        window->scene2bin1Click(nullptr);
    }

    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> window;
};

// Whether the six list controls are all enabled (1), all disabled (0) or mixed (-1).
inline int ListControlsEnabled(const TForm1& w) {
    const QWidget* controls[] = {w.find,         w.ListBox1,     w.RadioButton1,
                                 w.RadioButton2, w.RadioButton3, w.RadioButton4};
    int enabled = 0;
    for (const QWidget* control : controls)
        enabled += control->isEnabled() ? 1 : 0;
    return enabled == 6 ? 1 : enabled == 0 ? 0 : -1;
}

}  // namespace velmoran::apptest
