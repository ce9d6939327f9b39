#pragma once

// One Qt window per test over scripted dialogs, with a temporary folder for its files, and
// helpers that act on the window as a user would.

#include <QAbstractItemView>
#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/unit1.h"
#include "editor/fake_window.h"
#include "support/scene_fixtures.h"
#include "support/temp_dir.h"

namespace velmoran::testing {

// Whether every character of `font` takes the same width (Latin and Cyrillic alike): font
// databases do not always mark monospace fonts as such; the advances tell.
inline bool IsMonospace(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QLatin1Char('i'));
    return width == metrics.horizontalAdvance(QLatin1Char('W')) &&
           width == metrics.horizontalAdvance(QChar(0x0416));  // Cyrillic capital Zhe
}

// A window's controls and menu entries, found by their names in the layout's tables
// (editor/layout.h), each as the widget the layout makes of its kind: the main window's, and
// the dialogs' (each has its Control). A name the window does not know, or a control of
// another kind, ends the test run.
template <typename Widget, typename Window>
Widget* Named(const Window& window, std::string_view name) {
    auto* widget = qobject_cast<Widget*>(window.Control(name));
    if (widget == nullptr)
        qFatal("no control %.*s of that kind", static_cast<int>(name.size()), name.data());
    return widget;
}
// `ListBox1`.
inline QTableView* List(const TForm1& w) {
    return Named<QTableView>(w, "ListBox1");
}
inline QLineEdit* Edit(const TForm1& w, std::string_view name) {
    return Named<QLineEdit>(w, name);
}
inline QRadioButton* Radio(const TForm1& w, std::string_view name) {
    return Named<QRadioButton>(w, name);
}
inline QPushButton* Button(const TForm1& w, std::string_view name) {
    return Named<QPushButton>(w, name);
}
inline QLabel* Label(const TForm1& w, std::string_view name) {
    return Named<QLabel>(w, name);
}
// A panel: `loadpanel`, `Panel1` or `Panel2`.
inline QFrame* Frame(const TForm1& w, std::string_view name) {
    return Named<QFrame>(w, name);
}
// A menu item or separator of kMenu.
inline QAction* Item(const TForm1& w, std::string_view name) {
    QAction* item = w.Action(name);
    if (item == nullptr)
        qFatal("no menu item %.*s", static_cast<int>(name.size()), name.data());
    return item;
}
// A menu of kMenu: of the bar, or a submenu.
inline QMenu* Menu(const TForm1& w, std::string_view name) {
    auto* menu = w.findChild<QMenu*>(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    if (menu == nullptr)
        qFatal("no menu %.*s", static_cast<int>(name.size()), name.data());
    return menu;
}

// The recent scenes' items at the end of "Файл": after their separator, before the layout's
// entry kRecentScenesBefore.
inline std::vector<QAction*> RecentItems(const TForm1& w) {
    const QList<QAction*> items = Menu(w, kRecentScenesMenu)->actions();
    const QAction* end = Item(w, kRecentScenesBefore);
    std::vector<QAction*> recent;
    if (items.size() <= kRecentScenesPosition || items[kRecentScenesPosition] == end)
        return recent;
    for (qsizetype i = kRecentScenesPosition + 1; i < items.size() && items[i] != end; ++i)
        recent.push_back(items[i]);
    return recent;
}

// The text of the status bar's one panel.
inline QString StatusText(const TForm1& w) {
    return Named<QStatusBar>(w, "StatusBar")
        ->findChild<QLabel*>(QStringLiteral("StatusPanel0"))
        ->text();
}

struct QtEditor {
    explicit QtEditor(Env* env = Env::Default())
        : window(std::make_unique<TForm1>(&dialogs, env)) {}

    TForm1& w() { return *window; }

    // Shows the window on the (offscreen) screen, so that clicks reach it as a user's would.
    bool Show() {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    std::string WriteScene(const SceneDocument& document, const std::string& name = "scene2.bin") {
        folder.Write(name, SceneFileBytes(document));
        return folder.path(name);
    }
    // Chooses `path` in the open dialog and runs the open command through the menu.
    void Open(const std::string& path) {
        dialogs.Answer({path});
        Item(*window, "scene2bin1")->trigger();
    }

    TempDir folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> window;
};

// The texts of the list's rows, as the view shows them.
inline QStringList ListTexts(const QAbstractItemView& list) {
    QStringList texts;
    const QAbstractItemModel* model = list.model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

inline QStringList Texts(const std::vector<std::string>& utf8) {
    QStringList texts;
    for (const std::string& text : utf8)
        texts.append(QString::fromStdString(text));
    return texts;
}

// Whether the six list controls are all enabled (1), all disabled (0) or mixed (-1).
inline int ListControlsEnabled(const TForm1& w) {
    const QWidget* controls[] = {Edit(w, "find"),          List(w),
                                 Radio(w, "RadioButton1"), Radio(w, "RadioButton2"),
                                 Radio(w, "RadioButton3"), Radio(w, "RadioButton4")};
    int enabled = 0;
    for (const QWidget* control : controls)
        enabled += control->isEnabled() ? 1 : 0;
    return enabled == 6 ? 1 : enabled == 0 ? 0 : -1;
}

// Clicks a category button inside its round indicator, as a user would.
inline void ClickIndicator(QRadioButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect indicator =
        button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

// Clicks a row of the list, with Ctrl to add it to the selection.
inline void ClickRow(QAbstractItemView* list, int row,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualRect(index).center());
}

}  // namespace velmoran::testing
