// The Qt window: its layout and start-up state, and its wiring to the editor: events reach
// the editor's handlers, the virtual list shows the editor's rows, the boxes appear. The
// editor's rules themselves are tested without a toolkit in tests/editor.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/dialogs.h"
#include "app/mod_merge_dialog.h"
#include "app/record_view_dialog.h"
#include "app/scene_import_dialog.h"
#include "app/settings_qt.h"
#include "editor/journal.h"
#include "editor/layout.h"
#include "editor/mod_merge_dialog.h"
#include "editor/recent_scenes.h"
#include "editor/scene_document.h"
#include "editor/scene_import_model.h"
#include "editor/settings.h"
#include "ops/draw_distance.h"
#include "qt_fixture.h"
#include "scene/scene_reader.h"
#include "tools/scenegen/scene_generator.h"

using namespace velmoran;
using namespace velmoran::testing;

namespace {

// The status text while no scene is open: the caption without a number. Once a category is shown,
// the count follows the colon, as in "Объекты: 2".
const QString kNoCount = QStringLiteral("Объекты:");

// The scene most tests here open: seven objects, two definitions, one init script and two UV
// scrollings. The names cover a duplicate, an empty one, mixed case and Cyrillic. Tests rely on
// the counts and on the order: rows 2, 4 and 0 must read "дом", "rock" and "house" for the record
// view's titles. A change here means going through those tests.
SceneNames SearchNames() {
    SceneNames names;
    names.objects = {"house", "Tree", "дом", "house", "rock", "", "Tree2"};
    names.definitions = {"bridge", "Дерево"};
    names.initScripts = {"start"};
    names.uvScrollings = {"water", "lava"};
    return names;
}

// Runs `answer` on the next modal box that opens, once it is up.
void WhenModal(std::function<void(QWidget*)> answer) {
    // A zero timer fires once an event loop runs, which here is the loop of the modal box itself.
    // So a call to this function must come before the call that opens the box, as that one blocks
    // until the box is closed. The lambda takes `answer` by value because it runs after this
    // function has returned.
    QTimer::singleShot(0, [answer] {
        QWidget* box = QApplication::activeModalWidget();
        // No box is up yet, so the same answer is queued again for the next turn of the loop.
        // There is no limit on the turns: each use needs a box that does open, or the answer stays
        // waiting for whatever box comes next.
        if (box == nullptr)
            return WhenModal(answer);
        // The answer has to close the box in the end, or the call that opened it never returns. It
        // may write to the test's locals by reference, since the test stands blocked in that call
        // meanwhile.
        answer(box);
    });
}

// Renders the widget with its children into an image, so two windows can be compared pixel by
// pixel without being seen on a screen.
QImage Shot(QWidget& w) {
    return w.grab().toImage();
}

}  // namespace

// Qt Test runs the private slots one after another in the order of their declaration, in one
// process. The tests build their own windows and settings, so none needs another to have run; what
// is shared by the process, such as the default locale, has to be put back by the test that
// changes it.
class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    void startUpState();
    void layout();
    void windowSettings();
    void fontsAreMonospaceWhereLucidaIsAsked();
    void tabOrder();
    void componentsAndHandlersByName();

    void windowLiesOnTheScreen();
    void categoryClicksReachTheEditor();
    void virtualListShowsTheEditorsRows();
    void selectionByMouseIsWhatExportActsOn();
    void listRowsAndKeysAreThoseOfAList();
    void searchBringsTheFoundRowIntoViewAndMarksIt();
    void searchOfTheCurrentRowDoesNotScroll();
    void menuAndPanelButtonsReachTheEditor();
    void titleNamesTheScene();
    void closeAsksAboutUnsavedChanges();
    void endOfSessionClosesWithoutAQuestionAndKeepsTheJournal();
    void recoveryQuestionAtStartRestoresByEnterAndWaitsByEsc();
    void droppedFilesReachTheEditor();
    void shortcuts();
    void recordViewOpensFromTheItemAltEnterAndDoubleClick();
    void undoAndRedoByKeyAndMenu();
    void panelsTakeTheFocusAndAnswerEnterAndEscape();
    void categoryButtonsAreOneGroupForTheKeyboard();
    void localeChangeRereadsTheSeparator();
    void failedOpenAtStartLooksLikeAFreshStart();
    void saveWaitsOnTheLoadPanelAndCanBeGivenUp();

    void errorBoxShowsTheMessage();
    void unsavedQuestionOffersThreeAnswers();
    void questionsTakeEnterAndEscByTheirButtons();
    void importDialogReturnsATypedMissingName();
    void fileDialogStartsInTheFolderWithTheName();
    void folderDialogReturnsTheFolder();
    void deleteByDelOnTheListAndTheNewItemsReachThePresenter();
    void existingFilesQuestionOffersThreeAnswers();
    void sceneImportDialogShowsTheOtherSceneAndReturnsTheSelection();
    void sceneImportDialogKeysGreyingAndKeptChoices();
    void statusTextsFitTheBarInBothLanguages();
    void modMergeDialogByKeyboard();

    void recentScenesAndCodePageInTheMenu();
    void captionsInTheChosenLanguage();
    void importDialogAndRecordViewInEnglish();
    void settingsKeptInAnIniFile();
    void damagedIniFileKeepsWhatItHolds();
    void pathThatIsNoUtf8OpensShowsAndOpensAgain();
};

// Checks the window twice: before a scene, where the controls are off and the fields hold their
// first texts, and after opening one, where the items that need a scene come alive. The window is
// shown only for the last few checks.
void WindowTest::startUpState() {
    QtEditor e;
    TForm1& w = e.w();
    QCOMPARE(w.objectName(), QStringLiteral("Form1"));
    QCOMPARE(ListControlsEnabled(w), 0);
    // A category is checked only by opening a scene; before that, none of the four is.
    for (QRadioButton* b : {Radio(w, "RadioButton1"), Radio(w, "RadioButton2"),
                            Radio(w, "RadioButton3"), Radio(w, "RadioButton4")}) {
        QVERIFY(!b->isChecked());
    }
    QCOMPARE(StatusText(w), kNoCount);
    QCOMPARE(List(w)->model()->rowCount(), 0);
    QVERIFY(Edit(w, "find")->text().isEmpty());
    // isHidden tells the widget's own flag, so it can be asked before the window is shown.
    // isVisible would be false for any child until then, which is why the checks that use it stand
    // after Show at the end.
    QVERIFY(Frame(w, "loadpanel")->isHidden());
    QVERIFY(Frame(w, "Panel1")->isHidden());
    QVERIFY(Frame(w, "Panel2")->isHidden());
    QCOMPARE(Edit(w, "Edit1")->text(), QStringLiteral("0"));
    QVERIFY(Edit(w, "renpref")->text().isEmpty());
    QVERIFY(Edit(w, "renpostf")->text().isEmpty());
    QCOMPARE(Named<QProgressBar>(w, "ProgressBar")->value(), 0);
    QCOMPARE(Named<QProgressBar>(w, "ProgressBar")->minimum(), 0);
    QCOMPARE(Named<QProgressBar>(w, "ProgressBar")->maximum(), 100);
    QCOMPARE(Label(w, "Label2")->text(), QStringLiteral("Velmoran (Drelk)"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Velmoran"));
    // The open dialog starts without a name.
    e.dialogs.Cancel();
    Item(w, "scene2bin1")->trigger();
    // The dialogs are scripted: an answer is queued first, then the item is triggered, and `calls`
    // keeps what was asked. One trigger must have asked exactly once.
    QCOMPARE(e.dialogs.calls.size(), size_t{1});
    QVERIFY(e.dialogs.calls[0].fileName.empty());
    // What needs a scene is greyed out until one is open.
    const QList<QAction*> needScene = {Item(w, "N3"),   Item(w, "dnc1"), Item(w, "dnc2"),
                                       Item(w, "N6"),   Item(w, "N7"),   Item(w, "Undo1"),
                                       Item(w, "Redo1")};
    for (QAction* item : needScene)
        QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    // Undo1 and Redo1 are missing from this second list on purpose: they depend on changes made,
    // and opening a scene makes none.
    for (QAction* item :
         {Item(w, "N3"), Item(w, "dnc1"), Item(w, "dnc2"), Item(w, "N6"), Item(w, "N7")})
        QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
    QVERIFY(e.Show());
    QVERIFY(!Frame(w, "loadpanel")->isVisible());
    QVERIFY(Label(w, "Label2")->isVisible());
    QVERIFY(Named<QStatusBar>(w, "StatusBar")->isVisible());
}

// Walks the layout table and compares each entry with the real widget. The sizes are those at 96
// dpi, so the comparison holds where the window is laid out without scaling.
void WindowTest::layout() {
    // Every control of the layout's table: its parent, rectangle at 96 dpi, text, visibility.
    QtEditor e;
    QVERIFY(e.Show());
    TForm1& w = e.w();
    for (const ControlLayout& entry : kControls) {
        // The table holds string views, so the length is passed along with the pointer.
        const QString name = QString::fromUtf8(entry.name.data(), entry.name.size());
        auto* widget = w.findChild<QWidget*>(name);
        QVERIFY2(widget != nullptr, qPrintable(name));
        // A control can be reached in two ways, by its object name and through the window's
        // Control lookup. Both must give the same widget, since the tests and the window's own
        // code use one or the other.
        QCOMPARE(widget, w.Control(entry.name));
        // An entry without a parent sits directly in the client area, whose widget is named
        // "client".
        const QString parent = entry.parent.empty()
                                   ? QStringLiteral("client")
                                   : QString::fromUtf8(entry.parent.data(), entry.parent.size());
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        const QRect rect(entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height);
        // Label2's size follows from the font on the machine, so only its position is fixed by the
        // table. Its size is compared with its size hint in windowSettings.
        if (widget == Label(w, "Label2"))  // sizes itself to its text
            QCOMPARE(widget->pos(), rect.topLeft());
        else
            QCOMPARE(widget->geometry(), rect);
        const QString text = QString::fromUtf8(entry.text.data(), entry.text.size());
        // The casts pick the kinds of control that carry a text; for a kind none of them matches,
        // such as a frame or the list, the table's text is not compared.
        if (auto* label = qobject_cast<QLabel*>(widget))
            QCOMPARE(label->text(), text);
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QCOMPARE(button->text(), text);
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            QCOMPARE(edit->text(), text);
        if (widget == Named<QStatusBar>(w, "StatusBar"))
            QCOMPARE(StatusText(w), text);
        // The table tells a control's own visibility. isVisible would also be false for a control
        // that is merely inside a hidden panel, so the flag behind isHidden is the one to compare.
        QCOMPARE(widget->isHidden(), !entry.visible);
    }
}

// Checks what the layout table does not hold: the fixed size, the window's buttons, the stacking
// of the panels, the selection mode and the status panel.
void WindowTest::windowSettings() {
    QtEditor e;
    TForm1& w = e.w();
    QVERIFY(e.Show());
    // The client area below the menu, and a size that cannot change.
    QCOMPARE(w.centralWidget()->size(), QSize(289, 624));
    QCOMPARE(w.centralWidget()->pos(), QPoint(0, w.menuBar()->height()));
    // Equal minimum and maximum sizes are what stops the user from resizing the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    // The menu bar's height comes from the style and the font, so it is read from the bar and
    // added to the client's 624.
    QCOMPARE(w.size(), QSize(289, 624 + w.menuBar()->height()));
    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    // Label2 sizes itself to its text; the panels lie over the list, Panel1 above Panel2.
    QCOMPARE(Label(w, "Label2")->pos(), QPoint(120, 592));
    QCOMPARE(Label(w, "Label2")->size(), Label(w, "Label2")->sizeHint());
    // Qt paints siblings in the order of their parent's child list, later ones on top. A larger
    // index therefore means lying above: Panel1 over Panel2, and the panels over the list.
    const QObjectList& children = w.centralWidget()->children();
    QVERIFY(children.indexOf(Frame(w, "Panel1")) > children.indexOf(Frame(w, "Panel2")));
    QVERIFY(children.indexOf(Frame(w, "Panel2")) > children.indexOf(List(w)));
    QVERIFY(children.indexOf(Frame(w, "loadpanel")) > children.indexOf(List(w)));
    QCOMPARE(Frame(w, "Panel1")->frameShape(), QFrame::Panel);
    QCOMPARE(Frame(w, "Panel1")->frameShadow(), QFrame::Raised);
    // The list: extended selection.
    QCOMPARE(List(w)->selectionMode(), QAbstractItemView::ExtendedSelection);
    // No default button: Enter and Escape press nothing.
    for (QPushButton* b : {Button(w, "Button1"), Button(w, "Button2"), Button(w, "Button3")}) {
        // This is the state with both panels closed. Once Panel1 opens, Button1 does become the
        // default, and the mark goes away again when the panel closes;
        // panelsTakeTheFocusAndAnswerEnterAndEscape follows that.
        QVERIFY(!b->isDefault());
        QVERIFY(!b->autoDefault());
    }
    // The status bar's one panel, 200 wide.
    auto* panel = Named<QStatusBar>(w, "StatusBar")->findChild<QLabel*>();
    // The search takes the first label found in the bar, which is enough as long as the bar has
    // one panel.
    QVERIFY(panel != nullptr);
    QCOMPARE(panel->width(), 200);
    QCOMPARE(panel->text(), kNoCount);
}

// Goes through the controls that ask for one of the two Lucida sizes and skips the rest, then
// checks the window's own font.
void WindowTest::fontsAreMonospaceWhereLucidaIsAsked() {
    QtEditor e;
    TForm1& w = e.w();
    for (const ControlLayout& entry : kControls) {
        if (entry.font != LayoutFont::kLucida11 && entry.font != LayoutFont::kLucida13)
            continue;
        const QFont font = w.Control(entry.name)->font();
        // QFont::family gives the family that was asked for, whether the machine has it or not, so
        // this check holds everywhere. The check for a monospace font after it is the one that
        // depends on the fonts installed.
        QCOMPARE(font.family(), QStringLiteral("Lucida Console"));
        QCOMPARE(font.pixelSize(), entry.font == LayoutFont::kLucida11 ? 11 : 13);
        // Where "Lucida Console" is missing, a monospace font stands in.
        QVERIFY2(IsMonospace(font), entry.name.data());
    }
    QCOMPARE(w.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(w.font().pixelSize(), 11);
}

// Builds the expected order from the layout's tab positions, then follows the real focus chain and
// notes the controls in the order they are first met.
void WindowTest::tabOrder() {
    QtEditor e;
    TForm1& w = e.w();
    QList<QWidget*> expected;
    // Positions are looked up from 0 upwards until one is not in the table. A gap in the numbering
    // would therefore end the list early.
    for (int position = 0;; ++position) {
        const auto entry = std::find_if(kControls.begin(), kControls.end(),
                                        [&](const auto& c) { return c.tabPosition == position; });
        if (entry == kControls.end())
            break;
        expected.append(w.Control(entry->name));
    }
    // Guards the comparison below: a gap in the positions would shorten `expected`, and a short
    // list could still match the chain.
    QCOMPARE(expected.size(), 13);
    // The focus chain visits the controls in this order.
    QList<QWidget*> seen;
    QWidget* at = List(w);
    // The focus chain is a ring, so without a bound the loop would run forever if an expected
    // control were missing from it. The ring also holds widgets without a tab position; these are
    // stepped over, and a control met twice is noted once. Starting at the list makes it the first
    // one noted.
    for (int step = 0; step < 200 && seen.size() < expected.size(); ++step) {
        if (expected.contains(at) && !seen.contains(at))
            seen.append(at);
        at = at->nextInFocusChain();
    }
    QCOMPARE(seen, expected);
}

// Checks the names, then matches the menu table against the real menus by taking actions off the
// front of each menu's list. What is left over at the end, or missing on the way, fails the test.
// At last it checks the names of the three file dialogs.
void WindowTest::componentsAndHandlersByName() {
    QtEditor e;
    const char* names[] = {
        "ListBox1",     "RadioButton1", "RadioButton2", "RadioButton3", "MainMenu1", "N1",
        "RadioButton4", "StatusBar",    "N2",           "scene2bin1",   "N3",        "dnc1",
        "N4",           "loadpanel",    "Label1",       "ProgressBar",  "find",      "dnc2",
        "N5",           "N6",           "Label2",       "Panel2",       "N7",        "Edit1",
        "Label5",       "Button3",      "Panel1",       "Label3",       "Label4",    "renpref",
        "renpostf",     "Button1",      "Button2"};
    // The names belong to widgets, menus and actions alike, so the search is for their common
    // base, QObject.
    for (const char* name : names) {
        QVERIFY2(e.w().findChild<QObject*>(QString::fromLatin1(name)) != nullptr, name);
    }
    // The menu as the layout has it: the bar's menus, then each menu's items in order, with
    // their captions, state and keys.
    auto* bar = e.w().findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
    QVERIFY(bar != nullptr);
    QCOMPARE(e.w().menuBar(), bar);
    // A copy of the bar's menus, used up from the front as the table's entries are matched.
    QList<QAction*> barMenus = bar->actions();
    // For each menu met so far, by name, the actions that no table entry has claimed yet.
    QMap<QString, QList<QAction*>> items;
    for (const MenuLayout& entry : kMenu) {
        const QString name = QString::fromUtf8(entry.name.data(), entry.name.size());
        const QString caption = QString::fromUtf8(entry.caption.data(), entry.caption.size());
        if (entry.kind == MenuEntryKind::kMenu) {
            auto* menu = e.w().findChild<QMenu*>(name);
            QVERIFY2(menu != nullptr, qPrintable(name));
            // A menu of the bar, or a submenu in its menu's place.
            QList<QAction*>& in =
                entry.menu.empty() ? barMenus
                                   : items[QString::fromUtf8(entry.menu.data(), entry.menu.size())];
            // The table has to name a menu before anything inside it, as a menu's actions enter
            // `items` only when its own entry is reached. An entry out of that order finds an
            // empty list and fails here.
            QVERIFY(!in.isEmpty());
            QAction* opener = in.takeFirst();
            QCOMPARE(opener->text(), caption);
            QCOMPARE(opener->menu(), menu);
            // From here on the entries of this menu are matched against these actions in their
            // order.
            items[name] = menu->actions();
            continue;
        }
        // For a menu name not met yet, operator[] makes an empty list, so the check after it
        // reports the entry's name and nothing is taken from an empty list.
        QList<QAction*>& in = items[QString::fromUtf8(entry.menu.data(), entry.menu.size())];
        QVERIFY2(!in.isEmpty(), qPrintable(name));
        QAction* action = in.takeFirst();
        QCOMPARE(action, e.w().Action(entry.name));
        QCOMPARE(action->isSeparator(), entry.kind == MenuEntryKind::kSeparator);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->isEnabled(), EnabledAtStart(entry));
        QCOMPARE(action->isCheckable(), entry.kind == MenuEntryKind::kChoice);
        // Two choices are checked in a fresh window: the system's code page and Russian.
        QCOMPARE(action->isChecked(), entry.command == Command::kNameCodePageSystem ||
                                          entry.command == Command::kLanguageRussian);
        QVERIFY(action->icon().isNull());
        QStringList keys;
        // Collects the keys the tables give this command, those of the window first and those of
        // the list after them. The lists are compared in order, so an action's shortcuts must be
        // set in the same order. Separators are left out whatever their command says.
        for (const KeyLayout& key : kKeys) {
            if (key.command == entry.command && entry.kind != MenuEntryKind::kSeparator)
                keys.append(QString::fromStdString(KeyText(key)));
        }
        for (const ListKeyLayout& key : kListKeys) {
            if (key.command == entry.command && entry.kind != MenuEntryKind::kSeparator)
                keys.append(QString::fromStdString(KeyText(key)));
        }
        QStringList shown;
        // The portable form spells keys the same way on any platform and in any language, so it
        // can be compared with fixed texts.
        for (const QKeySequence& sequence : action->shortcuts())
            shown.append(sequence.toString(QKeySequence::PortableText));
        QCOMPARE(shown, keys);
    }
    // The bar must hold no menu that the table lacks; the loop after it asks the same of the items
    // in each menu.
    QVERIFY(barMenus.isEmpty());
    for (const auto& rest : items)
        QVERIFY(rest.isEmpty());
    // The three file dialogs are the editor's, under their names: the open, and once a scene
    // is open the import and the export of a selected record, each cancelled.
    e.dialogs.Cancel();
    Item(e.w(), "scene2bin1")->trigger();
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    e.dialogs.Cancel();
    Item(e.w(), "dnc1")->trigger();
    // The export acts on selected records, so a row is selected before its item is triggered.
    List(e.w())->selectRow(0);
    e.dialogs.Cancel();
    Item(e.w(), "dnc2")->trigger();
    // Four calls and not three: e.Open goes through the open dialog too and takes calls[1], which
    // is why the import and the export are looked for at 2 and 3.
    QCOMPARE(e.dialogs.calls.size(), size_t{4});
    QCOMPARE(e.dialogs.calls[0].name, std::string("sceneopen"));
    QCOMPARE(e.dialogs.calls[2].name, std::string("opendnc"));
    QCOMPARE(e.dialogs.calls[3].name, std::string("SaveDialog1"));
}

// Checks where the window ends up when the layout's place does not fit the screen.
void WindowTest::windowLiesOnTheScreen() {
    QtEditor e;
    TForm1& w = e.w();
    QVERIFY(e.Show());
    // Gives the events that follow the showing time to be handled before the place is read.
    QTest::qWait(10);
    // The offscreen screen is smaller than the layout's place asks for: the window moves up
    // just enough, and stays at the layout's left edge.
    const QRect area = w.screen()->availableGeometry();
    // frameGeometry counts the window's frame as well, so the title bar has to be on the screen
    // too.
    QVERIFY2(area.contains(w.frameGeometry()), "the window reaches off the screen");
    QCOMPARE(w.frameGeometry().left(), 432);
}

// Goes from click to list: the clicked button must be checked, and the list must then hold the
// names of that category as worked out from the document itself.
void WindowTest::categoryClicksReachTheEditor() {
    QtEditor e;
    TForm1& w = e.w();
    const SceneDocument document = MakeScene(SearchNames());
    e.Open(e.WriteScene(document));
    QVERIFY(e.dialogs.errors.empty());
    QVERIFY(e.Show());
    // Opening a scene checks the first category and fills the list with objects.
    QVERIFY(Radio(w, "RadioButton1")->isChecked());
    QCOMPARE(ListTexts(*List(w)), Texts(ExpectedNames(document, Category::kObjects)));

    ClickIndicator(Radio(w, "RadioButton2"));
    QVERIFY(Radio(w, "RadioButton2")->isChecked());
    QVERIFY(!Radio(w, "RadioButton1")->isChecked());
    QCOMPARE(ListTexts(*List(w)), Texts(ExpectedNames(document, Category::kDefinitions)));
    QCOMPARE(StatusText(w), QStringLiteral("Объекты: 2"));
    // A click on the checked button refreshes nothing: the selection stays.
    ClickRow(List(w), 1);
    ClickIndicator(Radio(w, "RadioButton2"));
    QCOMPARE(w.SelectedRows(), std::vector<size_t>{1});
    // Disabled buttons do not react.
    w.presenter().Run(Command::kRename);
    // Starting a rename puts the window into its panel state, where the category buttons are
    // disabled. The click must change neither the button nor the category the presenter believes
    // in, so both are compared.
    ClickIndicator(Radio(w, "RadioButton4"));
    QVERIFY(Radio(w, "RadioButton2")->isChecked());
    QCOMPARE(w.presenter().CheckedCategory(), Category::kDefinitions);
}

// Uses 3000 rows, far more than fit on the screen, so that the count and the texts come from the
// model and not from what happens to be painted.
void WindowTest::virtualListShowsTheEditorsRows() {
    QtEditor e;
    TForm1& w = e.w();
    const SceneDocument document = MakeScene(3000, 1, 1, 1);
    e.Open(e.WriteScene(document));
    QVERIFY(e.Show());
    QCOMPARE(List(w)->model()->rowCount(), 3000);
    QCOMPARE(ListTexts(*List(w)), Texts(ExpectedNames(document, Category::kObjects)));
    // The view paints rows: the first one is on the screen, with the editor's text.
    const QRect first = List(w)->visualRect(List(w)->model()->index(0, 0));
    QVERIFY(List(w)->viewport()->rect().intersects(first));
    // A range above zero means there are rows outside the view, so the list does scroll.
    QVERIFY(List(w)->verticalScrollBar()->maximum() > 0);
}

// Shows that the rows marked with the mouse are the records written, each into the file named for
// it.
void WindowTest::selectionByMouseIsWhatExportActsOn() {
    QtEditor e;
    TForm1& w = e.w();
    const SceneDocument document = MakeScene(SearchNames());
    e.Open(e.WriteScene(document));
    QVERIFY(e.Show());
    ClickRow(List(w), 4);
    ClickRow(List(w), 1, Qt::ControlModifier);
    // The rows were clicked as 4, then 1, but are given in ascending order. The export asks for
    // its files in that order too, so the first queued answer, "one", belongs to record 1 and the
    // second, "four", to record 4.
    QCOMPARE(w.SelectedRows(), (std::vector<size_t>{1, 4}));
    e.dialogs.Answer({e.folder.path("one")});
    e.dialogs.Answer({e.folder.path("four")});
    Item(w, "dnc2")->trigger();
    QVERIFY(e.dialogs.errors.empty());
    // The answers had no extension, and the files are read back with one: the export adds ".dnc"
    // to a bare name.
    QCOMPARE(e.folder.Read("one.dnc"), ChunkBytes(document, Category::kObjects, 1));
    QCOMPARE(e.folder.Read("four.dnc"), ChunkBytes(document, Category::kObjects, 4));
}

void WindowTest::listRowsAndKeysAreThoseOfAList() {
    QtEditor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(300, 1, 1, 1)));
    QVERIFY(e.Show());
    QAbstractItemView* list = List(w);
    // One row per line, across the whole width, tall enough for the text; no header.
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QCOMPARE(first.topLeft(), QPoint(0, 0));
    QCOMPARE(first.width(), list->viewport()->width());
    QVERIFY(first.height() >= QFontMetrics(list->font()).height());
    // QRect's bottom is the last line inside the rectangle. A row 15 high starting at 0 has its
    // bottom at 14, so the next one starts at 15, with no gap and no overlap.
    QCOMPARE(list->visualRect(list->model()->index(1, 0)).top(), first.bottom() + 1);
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);

    // Focus alone selects nothing.
    list->setFocus();
    // The empty selection matters for commands that act on selected rows: tabbing into the list
    // must not pick a record.
    QVERIFY(w.SelectedRows().empty());
    ClickRow(list, 0);
    QTest::keyClick(list, Qt::Key_End);
    // With 300 rows counted from 0, the last is 299.
    QCOMPARE(list->currentIndex().row(), 299);
    QCOMPARE(w.SelectedRows(), std::vector<size_t>{299});
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    // Home left the current row at 0, and the selection is stretched from there: two steps down
    // with Shift give rows 0, 1 and 2.
    QCOMPARE(w.SelectedRows(), (std::vector<size_t>{0, 1, 2}));
    QTest::keyClick(list, Qt::Key_PageDown);
    // How far a page goes depends on the row height, so only a clear jump from row 2 is asked for.
    QVERIFY(list->currentIndex().row() > 10);
    // Tab leaves the list for the category buttons.
    QVERIFY(list->hasFocus());
    // In a table Tab would by default step from cell to cell; here it has to leave the list.
    QTest::keyClick(list, Qt::Key_Tab);
    QVERIFY(Radio(w, "RadioButton1")->hasFocus());
}

// Searches for a row far below the view and checks that the view follows, that the selection does
// not, and that the found row can be told apart on the screen.
void WindowTest::searchBringsTheFoundRowIntoViewAndMarksIt() {
    QtEditor e;
    TForm1& w = e.w();
    SceneDocument document = MakeScene(300, 1, 1, 1);
    SetName(document.objects[280], "needle");
    // Renaming a record in a prepared document is followed by FixRootSize before the file is
    // written, here and in the other tests that alter records.
    FixRootSize(document);
    e.Open(e.WriteScene(document));
    QVERIFY(e.Show());
    ClickRow(List(w), 0);
    const QModelIndex found = List(w)->model()->index(280, 0);
    // The row must be out of view first, or the later check would prove nothing about scrolling.
    QVERIFY(!List(w)->viewport()->rect().contains(List(w)->visualRect(found)));
    Edit(w, "find")->setFocus();
    // Typed in capitals while the record's name is in small letters: the search takes no notice of
    // case.
    QTest::keyClicks(Edit(w, "find"), QStringLiteral("NEEDLE"));
    QCOMPARE(List(w)->currentIndex().row(), 280);
    const QRect rect = List(w)->visualRect(found);
    QVERIFY(List(w)->viewport()->rect().contains(rect));
    // The search moves the current row and leaves the selection where the click put it, so a
    // command run now would still act on row 0.
    QCOMPARE(w.SelectedRows(), std::vector<size_t>{0});
    // Marked although the search box, not the list, has the focus.
    QVERIFY(Edit(w, "find")->hasFocus());
    const QImage image = List(w)->viewport()->grab().toImage();
    const QColor mark = List(w)->palette().color(QPalette::Highlight);
    // The sample is taken on the row's top edge, half-way across. Whatever draws the mark has to
    // reach that edge in the highlight colour, though row 280 is not selected and the list lacks
    // the focus.
    QCOMPARE(QColor(image.pixel(rect.left() + rect.width() / 2, rect.top())), mark);
}

// The counterpart of the test above: the row sought is already the current one, so the view must
// stay where the user left it.
void WindowTest::searchOfTheCurrentRowDoesNotScroll() {
    QtEditor e;
    TForm1& w = e.w();
    SceneDocument document = MakeScene(300, 1, 1, 1);
    SetName(document.objects[250], "needle");
    FixRootSize(document);
    e.Open(e.WriteScene(document));
    QVERIFY(e.Show());
    // NoUpdate makes row 250 current without selecting it. Setting it may scroll the list, which
    // is why the view is sent back to the top afterwards and its position read only then.
    List(w)->selectionModel()->setCurrentIndex(List(w)->model()->index(250, 0),
                                               QItemSelectionModel::NoUpdate);
    List(w)->scrollToTop();
    const int top = List(w)->verticalScrollBar()->value();
    // The text is set in one go, so the whole word is what is searched. Typed key by key, its
    // first letters could match another row and move the mark away.
    Edit(w, "find")->setText(QStringLiteral("Needle"));
    QCOMPARE(List(w)->currentIndex().row(), 250);
    QCOMPARE(List(w)->verticalScrollBar()->value(), top);
}

// Follows both panels through their buttons: a refused value, an accepted one and a cancelled
// rename, then a save.
void WindowTest::menuAndPanelButtonsReachTheEditor() {
    QtEditor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    QVERIFY(e.Show());
    Item(w, "N7")->trigger();
    QVERIFY(Frame(w, "Panel2")->isVisible());
    // While a panel is open the list and its controls are off, so the records it will act on
    // cannot change underneath it.
    QCOMPARE(ListControlsEnabled(w), 0);
    Edit(w, "Edit1")->setText(QStringLiteral("x"));
    QTest::mouseClick(Button(w, "Button3"), Qt::LeftButton);
    // A text that is no number is reported, and the panel stays open for another try.
    QCOMPARE(e.dialogs.errors, std::vector<std::string>{"'x' is not a valid floating point value"});
    QVERIFY(Frame(w, "Panel2")->isVisible());
    Edit(w, "Edit1")->setText(QStringLiteral("3"));
    QTest::mouseClick(Button(w, "Button3"), Qt::LeftButton);
    QVERIFY(Frame(w, "Panel2")->isHidden());
    QCOMPARE(ListControlsEnabled(w), 1);
    // The number is read back from the scene's header, so the entry is shown to have reached the
    // document and not just the field.
    QCOMPARE(DrawDistance(w.presenter().document().records().sceneHeader), 3.0f);

    Item(w, "N6")->trigger();
    QVERIFY(Frame(w, "Panel1")->isVisible());
    QTest::mouseClick(Button(w, "Button2"), Qt::LeftButton);
    QVERIFY(Frame(w, "Panel1")->isHidden());
    Item(w, "N3")->trigger();
    QCOMPARE(StatusText(w), QStringLiteral("Save complete."));
    // Every menu item stays enabled.
    for (QAction* a : {Item(w, "scene2bin1"), Item(w, "N3"), Item(w, "dnc1"), Item(w, "dnc2"),
                       Item(w, "N6"), Item(w, "N7")})
        QVERIFY(a->isEnabled());
}

// Follows the title through its three forms: the program alone, the file name in front, and a star
// once there is an unsaved change.
void WindowTest::titleNamesTheScene() {
    QtEditor e;
    TForm1& w = e.w();
    QCOMPARE(w.windowTitle(), QStringLiteral("Velmoran"));
    const std::string path = e.WriteScene(MakeScene(SearchNames()));
    e.Open(path);
    QCOMPARE(w.windowTitle(), QStringLiteral("scene2.bin — Velmoran"));
    // The title has the file name alone, so the full path is offered as the window's hint.
    QCOMPARE(w.toolTip(), QString::fromStdString(path));
    Item(w, "N7")->trigger();
    Edit(w, "Edit1")->setText(QStringLiteral("777"));
    Button(w, "Button3")->click();
    QCOMPARE(w.windowTitle(), QStringLiteral("*scene2.bin — Velmoran"));
}

// Cancelling the question must leave the window open, whether it was asked by the close box or by
// the menu; discarding lets it close.
void WindowTest::closeAsksAboutUnsavedChanges() {
    QtEditor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    QVERIFY(e.Show());
    Item(w, "N7")->trigger();
    Edit(w, "Edit1")->setText(QStringLiteral("777"));
    Button(w, "Button3")->click();
    e.dialogs.AnswerUnsaved(UnsavedChoice::kCancel);
    // close returns false when the window refuses the close event, which is what a cancelled
    // question comes to.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(e.dialogs.questions.size(), size_t{1});
    // "Выход" asks as the close box does.
    e.dialogs.AnswerUnsaved(UnsavedChoice::kCancel);
    w.Action("Exit1")->trigger();
    QVERIFY(w.isVisible());
    QCOMPARE(e.dialogs.questions.size(), size_t{2});
    e.dialogs.AnswerUnsaved(UnsavedChoice::kDiscard);
    w.Action("Exit1")->trigger();
    // The scene still has its unsaved change here; the window closes because discarding was the
    // answer.
    QVERIFY(!w.isVisible());
}

// The desktop's end of session (commitDataRequest) reaches the window; the close that follows
// asks nothing and leaves the journal of the unsaved change for the next start.
void WindowTest::endOfSessionClosesWithoutAQuestionAndKeepsTheJournal() {
    QtEditor e;
    TForm1& w = e.w();
    // The folder for journals is given before the scene is opened, so the change made below is
    // written to one.
    w.presenter().KeepJournalsIn(e.folder.path("recovery"));
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    QVERIFY(e.Show());
    Item(w, "N7")->trigger();
    Edit(w, "Edit1")->setText(QStringLiteral("777"));
    Button(w, "Button3")->click();
    // The path is noted while the document is still open, to look for the file once the window has
    // closed.
    const std::string journal = w.presenter().document().journalPath();
    QVERIFY(std::filesystem::exists(journal));
    // Connected: the connection is there to be taken away.
    QVERIFY(
        QObject::disconnect(qApp, &QGuiApplication::commitDataRequest, &w, &TForm1::sessionEnding));
    // disconnect returns true only if there was a connection, which has just shown the wiring. As
    // that also cut it, the slot is now called directly, in place of the signal.
    w.sessionEnding();
    QVERIFY(w.close());
    // An unsaved change would normally bring up the question. None may be asked here, since the
    // session is ending.
    QCOMPARE(e.dialogs.questions.size(), size_t{0});
    QVERIFY(std::filesystem::exists(journal));
}

// A journal left by an editor that ended without saving is offered at a start without a scene
// in the real box: Esc leaves it for the next time, Enter restores the change into its scene.
void WindowTest::recoveryQuestionAtStartRestoresByEnterAndWaitsByEsc() {
    TempDir folder;
    folder.Write("scene2.bin", SceneFileBytes(MakeScene(SearchNames())));
    const std::string journals = folder.path("recovery");
    {
        MemorySettings settings;
        // A document of its own without a window, which plays the editor that was lost.
        Document lost(Env::Default(), settings);
        lost.KeepJournalsIn(journals);
        lost.Open(folder.path("scene2.bin"), {});
        QVERIFY(lost.SetDrawDistance(321.0f));
    }  // dropped as a crash drops it: the journal stays
    // The order matters: Escape leaves the journal in place, so the second round still has
    // something to offer. Enter first would use it up.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QtDialogs dialogs;
        TForm1 w(&dialogs);
        // The window is built with its dialogs, so these must exist first; only then can they be
        // told which window is their parent.
        dialogs.setParent(&w);
        w.presenter().KeepJournalsIn(journals);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QString question;
        // Queued before the recovery is offered, as that call stays inside the box until it is
        // answered. The question's text is copied out and checked after the box is gone.
        WhenModal([&](QWidget* box) {
            question = static_cast<QMessageBox*>(box)->text();
            QTest::keyClick(box, key);
        });
        w.presenter().OfferRecoveryAtStart();
        QVERIFY2(question.contains(QStringLiteral("scene2.bin")), qPrintable(question));
        if (key == Qt::Key_Escape) {
            QVERIFY(!w.presenter().document().isOpen());
            // One journal still in the folder shows that Escape neither restored nor dropped it.
            QCOMPARE(FindJournals(journals, {}).size(), size_t{1});
        } else {
            QVERIFY(w.presenter().document().isOpen());
            QCOMPARE(w.presenter().document().DrawDistance(), 321.0f);
            // The restored change has not been saved to the scene, so the title carries the star.
            QVERIFY(w.windowTitle().contains(QLatin1Char('*')));
        }
    }
}

// Sends the two events of a drag straight to the window, without a real drag: the first must be
// accepted, and the second must open the file.
void WindowTest::droppedFilesReachTheEditor() {
    QtEditor e;
    TForm1& w = e.w();
    QVERIFY(w.acceptDrops());
    const std::string path = e.WriteScene(MakeScene(SearchNames()));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QVERIFY(e.Show());
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    // The open may follow the drop event rather than happen inside it, so the test polls. An error
    // ends the wait as well, and the next check then shows its text in place of a bare timeout.
    QTRY_VERIFY(w.presenter().document().isOpen() || !e.dialogs.errors.empty());
    QCOMPARE(e.dialogs.errors, std::vector<std::string>{});
    QCOMPARE(w.presenter().document().path(), path);
    QCOMPARE(List(w)->model()->rowCount(), 7);
    // Qt offers a drop to the widget under the pointer first. A search box that took drops would
    // paste the path as text, so it declines and the window gets the file.
    QVERIFY(!Edit(w, "find")->acceptDrops());
}

// Presses the window's keys for searching, opening and saving, and checks what each one brought
// about.
void WindowTest::shortcuts() {
    QtEditor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    QVERIFY(e.Show());
    // Qt lets a shortcut act only in the active window, so the window has to be made active before
    // the keys are sent.
    w.activateWindow();
    List(w)->setFocus();
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Edit(w, "find")->hasFocus());
    e.dialogs.Cancel();
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    // Two calls: the first came from e.Open, the second from Ctrl+O.
    QCOMPARE(e.dialogs.calls.size(), size_t{2});
    QCOMPARE(e.dialogs.calls.back().name, std::string("sceneopen"));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(StatusText(w), QStringLiteral("Save complete."));
}

// Each way opens the view of the row with the focus mark, titled with its name, its dump a
// virtual list of the model's rows; copy, Esc and the close button are tried on the way.
void WindowTest::recordViewOpensFromTheItemAltEnterAndDoubleClick() {
    QtEditor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    QVERIFY(e.Show());
    w.activateWindow();
    QStringList titles;
    // Queues the checks common to the three ways of opening, then hands the view to `close`, which
    // must close it. `close` is copied into the inner lambda, because that one runs after this
    // helper has returned; `titles` is a local of the test and can be taken by reference.
    const auto whenViewShown = [&](std::function<void(RecordViewDialog*)> close) {
        WhenModal([&titles, close](QWidget* box) {
            auto* view = qobject_cast<RecordViewDialog*>(box);
            // Some other box came up: it is closed so that the test can go on. Its title is not
            // added, so the comparison of titles at the end fails.
            if (view == nullptr) {
                box->close();
                return;
            }
            titles << view->windowTitle();
            QCOMPARE(view->focusWidget(), Named<QTableView>(*view, "dump"));
            QVERIFY(Named<QPlainTextEdit>(*view, "properties")
                        ->toPlainText()
                        .startsWith(QStringLiteral("Категория: Objects\nИндекс: ")));
            close(view);
        });
    };

    ClickRow(List(w), 2);
    whenViewShown([](RecordViewDialog* view) {
        // The dump is read from the model, row by row, as the view paints only the rows in sight.
        // The copied text must match it whole, with a line break after the last row as well.
        const QAbstractItemModel* rows = Named<QTableView>(*view, "dump")->model();
        QString dump;
        for (int row = 0; row < rows->rowCount(); ++row)
            dump += rows->index(row, 0).data().toString() + QLatin1Char('\n');
        QTest::mouseClick(Named<QPushButton>(*view, "copy"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), dump);
        QTest::keyClick(Named<QTableView>(*view, "dump"), Qt::Key_Escape);
    });
    w.Action("RecordView1")->trigger();
    QCOMPARE(w.Action("RecordView1")->shortcut(), QKeySequence(QStringLiteral("Alt+Enter")));

    // The offscreen platform does not give the activation back when a modal window closes.
    const auto activate = [&w] {
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        List(w)->setFocus();
    };
    activate();
    ClickRow(List(w), 4);
    whenViewShown([](RecordViewDialog* view) {
        QTest::mouseClick(Named<QPushButton>(*view, "close"), Qt::LeftButton);
    });
    // Qt knows the main Enter key as Key_Return, apart from the keypad's Key_Enter that the item's
    // shortcut names. This presses the main one.
    QTest::keyClick(List(w), Qt::Key_Return, Qt::AltModifier);

    activate();
    const QModelIndex first = List(w)->model()->index(0, 0);
    whenViewShown([](RecordViewDialog* view) { QTest::keyClick(view, Qt::Key_Escape); });
    // A double-click comes after the click that pressed the row.
    const QPoint at = List(w)->visualRect(first).center();
    QTest::mouseClick(List(w)->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(List(w)->viewport(), Qt::LeftButton, Qt::NoModifier, at);

    // The rows opened were 2, 4 and 0, so the titles show that each way took the row with the
    // focus mark, in the order of the attempts.
    QCOMPARE(titles,
             (QStringList{QStringLiteral("дом"), QStringLiteral("rock"), QStringLiteral("house")}));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // Looking at a record must not count as a change to the scene.
    QVERIFY(!w.presenter().Modified());
}

// Makes one change and moves back and forth over it by keys and by menu. The star in the title
// tells on which side of the step the document stands.
void WindowTest::undoAndRedoByKeyAndMenu() {
    QtEditor e;
    TForm1& w = e.w();
    QVERIFY(!Item(w, "Undo1")->isEnabled());
    QVERIFY(!Item(w, "Redo1")->isEnabled());
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    QVERIFY(e.Show());
    w.activateWindow();
    Item(w, "N7")->trigger();
    Edit(w, "Edit1")->setText(QStringLiteral("777"));
    QTest::keyClick(Edit(w, "Edit1"), Qt::Key_Return);
    // The item names the step it would take back. With nothing to redo, the other item shows its
    // bare caption and is disabled.
    QCOMPARE(Item(w, "Undo1")->text(), QStringLiteral("Отменить: дальность прорисовки"));
    QVERIFY(Item(w, "Undo1")->isEnabled());
    QCOMPARE(Item(w, "Redo1")->text(), QStringLiteral("Повторить"));
    QVERIFY(!Item(w, "Redo1")->isEnabled());
    // Closing the panel gave the focus back to the list. The next key is sent to whatever has the
    // focus, so this makes sure it starts from the list.
    QVERIFY(List(w)->hasFocus());

    // From the list and from a category button the keys reach the editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    // Taking back the one change leads to the state that was opened, so the star goes: the mark
    // tells whether the document differs from its file, not whether something was done.
    QCOMPARE(w.windowTitle(), QStringLiteral("scene2.bin — Velmoran"));
    QCOMPARE(Item(w, "Redo1")->text(), QStringLiteral("Повторить: дальность прорисовки"));
    Radio(w, "RadioButton2")->setFocus();
    QTest::keyClick(Radio(w, "RadioButton2"), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.windowTitle(), QStringLiteral("*scene2.bin — Velmoran"));
    QTest::keyClick(Radio(w, "RadioButton2"), Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Shift+Z is the second key for redo, beside Ctrl+Y.
    QTest::keyClick(Radio(w, "RadioButton2"), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.windowTitle(), QStringLiteral("*scene2.bin — Velmoran"));

    // In an edit box Ctrl+Z undoes the box's typing, not the document's step.
    Edit(w, "find")->setFocus();
    QTest::keyClicks(Edit(w, "find"), QStringLiteral("ab"));
    QTest::keyClick(Edit(w, "find"), Qt::Key_Z, Qt::ControlModifier);
    // How much typing one undo takes back is up to the edit box: one letter or both may go. The
    // title checked after it is what shows that the scene's step was left alone.
    QVERIFY(Edit(w, "find")->text().size() < 2);
    QCOMPARE(w.windowTitle(), QStringLiteral("*scene2.bin — Velmoran"));

    // The menu items do the same.
    Item(w, "Undo1")->trigger();
    QCOMPARE(w.windowTitle(), QStringLiteral("scene2.bin — Velmoran"));
    Item(w, "Redo1")->trigger();
    QCOMPARE(w.windowTitle(), QStringLiteral("*scene2.bin — Velmoran"));
}

// Opens both panels and leaves them by keyboard, checking where the focus goes, what Enter and
// Escape do, and that leaving without confirming adds no step to undo.
void WindowTest::panelsTakeTheFocusAndAnswerEnterAndEscape() {
    QtEditor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    QVERIFY(e.Show());
    w.activateWindow();
    // The focus arrives some time after the window was made active, so it is waited for rather
    // than read once.
    QTRY_VERIFY(List(w)->hasFocus());
    Edit(w, "renpref")->setText(QStringLiteral("old"));
    List(w)->selectRow(0);
    Item(w, "N6")->trigger();
    QTRY_VERIFY(Edit(w, "renpref")->hasFocus());
    // The old text is selected as the panel opens, so the next typing replaces it: "p_" below
    // takes the place of "old" instead of following it.
    QCOMPARE(Edit(w, "renpref")->selectedText(), QStringLiteral("old"));
    QTest::keyClick(Edit(w, "renpref"), Qt::Key_Escape);  // "Отмена"
    QVERIFY(Frame(w, "Panel1")->isHidden());
    QVERIFY(List(w)->hasFocus());
    QVERIFY(!w.presenter().Modified());

    Item(w, "N6")->trigger();
    QTest::keyClicks(Edit(w, "renpref"), QStringLiteral("p_"));
    List(w)->selectRow(0);  // as selected before the panel opened
    QTest::keyClick(Edit(w, "renpostf"),
                    Qt::Key_Return);  // "Переименовать", also from the second field
    QVERIFY(Frame(w, "Panel1")->isHidden());
    QVERIFY(List(w)->hasFocus());
    QCOMPARE(Item(w, "Undo1")->text(), QStringLiteral("Отменить: переименование"));

    // Enter does what the focused button says: on "Отмена" it renames nothing. The default
    // mark follows the focus.
    const std::string renamed = w.presenter().RowText(0);
    Item(w, "N6")->trigger();
    QTRY_VERIFY(Edit(w, "renpref")->hasFocus());
    QVERIFY(Button(w, "Button1")->isDefault());
    QTest::keyClicks(Edit(w, "renpref"), QStringLiteral("zz_"));
    // Focused as the Tab key would do it, so the default mark moves in the same way as for a user.
    Button(w, "Button2")->setFocus(Qt::TabFocusReason);
    QVERIFY(Button(w, "Button2")->isDefault());
    QVERIFY(!Button(w, "Button1")->isDefault());
    QTest::keyClick(Button(w, "Button2"), Qt::Key_Return);
    QVERIFY(Frame(w, "Panel1")->isHidden());
    QCOMPARE(w.presenter().RowText(0), renamed);
    // With the panel closed no button may keep the mark, which brings back the state checked in
    // windowSettings.
    QVERIFY(!Button(w, "Button2")->isDefault());

    Item(w, "N7")->trigger();
    QTRY_VERIFY(Edit(w, "Edit1")->hasFocus());
    QCOMPARE(Edit(w, "Edit1")->selectedText(), Edit(w, "Edit1")->text());
    Edit(w, "Edit1")->setText(QStringLiteral("5"));
    QTest::keyClick(Edit(w, "Edit1"), Qt::Key_Escape);  // closes without a change
    QVERIFY(Frame(w, "Panel2")->isHidden());
    QCOMPARE(ListControlsEnabled(w), 1);
    QVERIFY(List(w)->hasFocus());
    // The undo item still names the rename: the 5 typed into the field was dropped and left no
    // step behind.
    QCOMPARE(Item(w, "Undo1")->text(), QStringLiteral("Отменить: переименование"));
}

// Checks that the four buttons take one stop in the Tab order: Tab goes in at the checked one, the
// arrows move inside, and the next Tab goes out.
void WindowTest::categoryButtonsAreOneGroupForTheKeyboard() {
    QtEditor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    QVERIFY(e.Show());
    w.activateWindow();
    Radio(w, "RadioButton3")->click();
    List(w)->setFocus();
    // Tab enters the group at the checked button; the arrows move and check within it.
    QTest::keyClick(List(w), Qt::Key_Tab);
    // The third button is reached from the list at once, without a stop at the first two, because
    // it is the checked one.
    QVERIFY(Radio(w, "RadioButton3")->hasFocus());
    QTest::keyClick(Radio(w, "RadioButton3"), Qt::Key_Right);
    QVERIFY(Radio(w, "RadioButton4")->hasFocus());
    QVERIFY(Radio(w, "RadioButton4")->isChecked());
    // Moving with the arrows also changes the category: two UV scrollings here, then one init
    // script after the step back.
    QCOMPARE(List(w)->model()->rowCount(), 2);  // the UV-scrolling names
    QTest::keyClick(Radio(w, "RadioButton4"), Qt::Key_Up);
    QVERIFY(Radio(w, "RadioButton3")->isChecked());
    QCOMPARE(List(w)->model()->rowCount(), 1);
    // Tab leaves the group for the search box.
    QTest::keyClick(Radio(w, "RadioButton3"), Qt::Key_Tab);
    QVERIFY(Edit(w, "find")->hasFocus());
}

// Sends the change of locale by hand and checks that the presenter takes the decimal separator
// from the new default each time.
void WindowTest::localeChangeRereadsTheSeparator() {
    QtEditor e;
    TForm1& w = e.w();
    // The default locale belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(&w, &change);
    QCOMPARE(w.presenter().DecimalSeparator(), ',');
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::sendEvent(&w, &change);
    QCOMPARE(w.presenter().DecimalSeparator(), '.');
    QLocale::setDefault(before);
}

// Compares two windows, one of which tried to open a missing file. Apart from the one error
// reported, nothing may be left of the attempt.
void WindowTest::failedOpenAtStartLooksLikeAFreshStart() {
    QtEditor fresh;
    QVERIFY(fresh.Show());
    QtEditor failed;
    QVERIFY(failed.Show());
    failed.w().presenter().OpenAtStart(failed.folder.path("missing.bin"));
    QCOMPARE(failed.dialogs.errors.size(), size_t{1});
    QCOMPARE(failed.w().windowTitle(), fresh.w().windowTitle());
    // A comparison of the pictures covers what the single checks of startUpState might miss, such
    // as a field left enabled or a changed status text.
    QCOMPARE(Shot(failed.w()), Shot(fresh.w()));
}

// ---- the real boxes

// Another program holds the scene's lock: the loading panel shows the note and a button that
// gives up the wait; the window keeps painting meanwhile, and afterwards the panel is the
// loading panel again.
void WindowTest::saveWaitsOnTheLoadPanelAndCanBeGivenUp() {
    QtEditor e;
    TForm1& w = e.w();
    QVERIFY(e.Show());
    const std::string path = e.WriteScene(MakeScene(3, 1, 1, 1, 5));
    // The scene is changed after the opening, so the save has something to write and the title has
    // a star to keep.
    e.Open(path);
    Item(w, "N7")->trigger();
    Edit(w, "Edit1")->setText(QStringLiteral("9"));
    QTest::mouseClick(Button(w, "Button3"), Qt::LeftButton);
    // The bytes of the file before the attempts, to show that a wait given up has written nothing.
    const std::string before = e.folder.Read("scene2.bin");
    // A second handle to the same file plays the other program. It keeps its lock until it is
    // released further down, and it must be taken before the save starts.
    auto holder = Env::Default()->Open(path, OpenMode::kReadOnly);
    holder->Lock(LockMode::kExclusive);
    // The button is a child of the loading panel from the start and is only shown during a wait,
    // so it can be looked up in advance.
    auto* giveUp = Frame(w, "loadpanel")->findChild<QPushButton*>(QStringLiteral("GiveUp"));
    QVERIFY(giveUp != nullptr);
    QString note;
    bool shown = false;
    bool fits = false;
    // The save below does not return while it waits, so what the panel shows is looked at from a
    // timer that fires during the wait. The findings go into locals and are checked after the call
    // has returned.
    QTimer::singleShot(300, [&] {
        note = Label(w, "Label1")->text();
        shown = Frame(w, "loadpanel")->isVisible() && giveUp->isVisible() &&
                !Named<QProgressBar>(w, "ProgressBar")->isVisible();
        // The whole note has room above the button.
        fits = Label(w, "Label1")->heightForWidth(Label(w, "Label1")->width()) <=
                   Label(w, "Label1")->height() &&
               Label(w, "Label1")->geometry().bottom() < giveUp->geometry().top();
        // This click is what ends the wait; without it the save would go on waiting for the lock.
        QTest::mouseClick(giveUp, Qt::LeftButton);
    });
    Item(w, "N3")->trigger();
    QVERIFY(shown);
    QVERIFY(fits);
    QVERIFY2(note.contains(QStringLiteral("занят другой программой")), qPrintable(note));
    QVERIFY(!Frame(w, "loadpanel")->isVisible());
    QVERIFY(!giveUp->isVisible());
    QCOMPARE(Label(w, "Label1")->text(), QStringLiteral("Загрузка..."));
    QCOMPARE(e.folder.Read("scene2.bin"), before);
    // Enter on the give-up button gives up too.
    QTimer::singleShot(300, [&] { QTest::keyClick(giveUp, Qt::Key_Return); });
    // The second attempt runs into the same lock, as the holder still has it, and is ended by the
    // key queued above.
    Item(w, "N3")->trigger();
    QVERIFY(!Frame(w, "loadpanel")->isVisible());
    QCOMPARE(e.folder.Read("scene2.bin"), before);
    // The change is still unsaved, the controls are back, and giving up has not been reported as
    // an error: the user can simply save again later.
    QVERIFY(w.windowTitle().startsWith(QLatin1Char('*')));
    QCOMPARE(ListControlsEnabled(w), 1);
    QVERIFY(e.dialogs.errors.empty());

    // Once the lock is free, the save writes under its own caption.
    holder.reset();
    QStringList captions;
    QList<int> widths;
    const auto seen =
        QObject::connect(Named<QProgressBar>(w, "ProgressBar"), &QProgressBar::valueChanged, [&] {
            if (Frame(w, "loadpanel")->isVisible() &&
                Named<QProgressBar>(w, "ProgressBar")->isVisible()) {
                captions << Label(w, "Label1")->text();
                widths << Label(w, "Label1")->width();
            }
        });
    // The label's place in the layout. It is widened for the saving caption, so it is compared
    // with this before the save and after it.
    const QRect label1(8, 16, 88, 13);
    QCOMPARE(Label(w, "Label1")->geometry(), label1);
    Item(w, "N3")->trigger();
    // The connection has no receiver that would end it, and its lambda writes to locals of this
    // test, so it is taken away by hand.
    QObject::disconnect(seen);
    QVERIFY(!captions.isEmpty());
    // The first and the last caption are compared, so the text must be right from the first step
    // and must not fall back to the loading one before the end.
    QCOMPARE(captions.front(), QStringLiteral("Сохранение..."));
    QCOMPARE(captions.back(), QStringLiteral("Сохранение..."));
    // The longer caption gets the progress bar's width, so none of it is cut off.
    QCOMPARE(widths.front(), Named<QProgressBar>(w, "ProgressBar")->width());
    QVERIFY(!Frame(w, "loadpanel")->isVisible());
    QCOMPARE(Label(w, "Label1")->text(), QStringLiteral("Загрузка..."));
    QCOMPARE(Label(w, "Label1")->geometry(), label1);
    QVERIFY(!w.windowTitle().startsWith(QLatin1Char('*')));
}

// Opens the real message box twice, without details and with them, and compares its parts.
void WindowTest::errorBoxShowsTheMessage() {
    QtEditor e;
    QVERIFY(e.Show());
    // The real dialogs on the fixture's window; the fixture itself works with scripted ones, which
    // show nothing.
    QtDialogs dialogs(&e.w());
    QString text;
    QString title;
    QString details;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Reads the box's parts and closes it. One call serves one box, so it is repeated before each
    // ShowError.
    const auto answer = [&] {
        WhenModal([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            QVERIFY(message != nullptr);
            text = message->text();
            title = message->windowTitle();
            icon = message->icon();
            details = message->detailedText();
            message->accept();
        });
    };
    answer();
    dialogs.ShowError("Velmoran", "File not found\n/tmp/x.dnc", "");
    QCOMPARE(text, QStringLiteral("File not found\n/tmp/x.dnc"));
    QCOMPARE(title, QStringLiteral("Velmoran"));
    QCOMPARE(icon, QMessageBox::Critical);
    QVERIFY(details.isEmpty());
    // A shortened path: the whole of it in the box's details.
    answer();
    // The message has a path shortened by "…" so that the box stays small, while the third
    // argument carries the full one.
    dialogs.ShowError("Velmoran", "File not found\n/tmp/d…d/x.dnc", "/tmp/dddd/x.dnc");
    QCOMPARE(text, QStringLiteral("File not found\n/tmp/d…d/x.dnc"));
    QCOMPARE(details, QStringLiteral("/tmp/dddd/x.dnc"));
}

// Runs the question three times and presses another button in each round. The two arrays go
// together by index: captions[k] must give expected[k].
void WindowTest::unsavedQuestionOffersThreeAnswers() {
    QtEditor e;
    QVERIFY(e.Show());
    QtDialogs dialogs(&e.w());
    const QStringList captions = {"Сохранить", "Не сохранять", "Отмена"};
    const UnsavedChoice expected[] = {UnsavedChoice::kSave, UnsavedChoice::kDiscard,
                                      UnsavedChoice::kCancel};
    for (int k = 0; k < 3; ++k) {
        QStringList seen;
        WhenModal([&](QWidget* box) {
            // The captions are gathered in a loop of their own, before any click, since a click
            // closes the box.
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
                seen.append(button->text());
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
                if (button->text() == captions[k])
                    button->click();
            }
        });
        QCOMPARE(dialogs.AskUnsaved("Velmoran", "?", {"Сохранить", "Не сохранять", "Отмена"}),
                 expected[k]);
        // The order of the buttons in a message box depends on the platform's style, so both lists
        // are sorted. Comparing them whole also rules out an extra button.
        seen.sort();
        QStringList all = captions;
        all.sort();
        QCOMPARE(seen, all);
    }
}

// Enter presses the safe answer (the file is kept; the existing files are skipped), Esc
// gives up; a click on the confirming button overwrites.
void WindowTest::questionsTakeEnterAndEscByTheirButtons() {
    QtEditor e;
    QVERIFY(e.Show());
    QtDialogs dialogs(&e.w());
    // Queues one key for the next box. The key is sent to the box itself, so which button answers
    // is decided by its default and escape buttons.
    const auto press = [](int key) {
        WhenModal([key](QWidget* box) { QTest::keyClick(box, static_cast<Qt::Key>(key)); });
    };
    const OverwriteButtons overwrite{"Перезаписать", "Отмена"};
    const ExistingFilesButtons existing{"Заменить", "Пропустить", "Отмена"};
    press(Qt::Key_Return);
    // Enter must not overwrite: false means the file is kept. Escape gives the same answer, and
    // true is reached below by a click on the button.
    QVERIFY(!dialogs.AskOverwrite("Velmoran", "?", overwrite));
    press(Qt::Key_Escape);
    QVERIFY(!dialogs.AskOverwrite("Velmoran", "?", overwrite));
    WhenModal([](QWidget* box) {
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
            if (button->text() == QStringLiteral("Перезаписать"))
                button->click();
        }
    });
    QVERIFY(dialogs.AskOverwrite("Velmoran", "?", overwrite));
    press(Qt::Key_Return);
    // Here Enter and Escape differ: skipping goes on with the other files, cancelling gives the
    // whole thing up.
    QCOMPARE(dialogs.AskExistingFiles("Velmoran", "?", existing), ExistingFilesChoice::kSkip);
    press(Qt::Key_Escape);
    QCOMPARE(dialogs.AskExistingFiles("Velmoran", "?", existing), ExistingFilesChoice::kCancel);
}

// A name typed by hand for a file that does not exist must come back as a path, so that the editor
// can report it in its own words.
void WindowTest::importDialogReturnsATypedMissingName() {
    QtEditor e;
    QVERIFY(e.Show());
    QtDialogs dialogs(&e.w());
    FileDialogRequest request{"opendnc", FileDialogKind::kOpenMany, "dnc files", "*.dnc",
                              "",        e.folder.root().string()};
    WhenModal([](QWidget* box) {
        // "fileNameEdit" is the object name of the name field inside Qt's own file dialog, so this
        // works while that dialog is used and not the platform's.
        auto* edit = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit != nullptr);
        edit->setText(QStringLiteral("missing.dnc"));
        // QFileDialog's accept is protected while QDialog's is public, so the call goes through
        // the base class. As the method is virtual, the file dialog's version still runs.
        qobject_cast<QDialog*>(box)->accept();
    });
    const std::vector<std::string> chosen = dialogs.RunFileDialog(request);
    QCOMPARE(chosen, std::vector<std::string>{e.folder.path("missing.dnc")});
    QVERIFY(QApplication::activeModalWidget() == nullptr);  // no box of Qt's own
}

// Reads the folder, the name and the filter that the request led to, then cancels the dialog.
void WindowTest::fileDialogStartsInTheFolderWithTheName() {
    QtEditor e;
    QVERIFY(e.Show());
    QtDialogs dialogs(&e.w());
    FileDialogRequest request{"SaveDialog1", FileDialogKind::kSave,   "dnc file", "*.dnc",
                              "дом",         e.folder.root().string()};
    QString folder;
    QString name;
    QStringList filters;
    WhenModal([&](QWidget* box) {
        auto* dialog = qobject_cast<QFileDialog*>(box);
        QVERIFY(dialog != nullptr);
        folder = dialog->directory().absolutePath();
        name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        filters = dialog->nameFilters();
        dialog->reject();
    });
    // A rejected dialog gives an empty list; that is how the caller learns of the cancel.
    QVERIFY(dialogs.RunFileDialog(request).empty());
    QCOMPARE(folder, QString::fromStdString(e.folder.root().string()));
    QCOMPARE(name, QStringLiteral("дом"));
    // The request's caption and pattern are joined into one filter in Qt's form, with the pattern
    // in brackets.
    QCOMPARE(filters, QStringList({"dnc file (*.dnc)"}));
}

// Opens two scenes and looks for them in the file menu, reopens the older one from there, then
// changes the code page and checks that the choice is stored.
void WindowTest::recentScenesAndCodePageInTheMenu() {
    MemorySettings store;
    QtEditor e;
    // Takes the place of the fixture's window with one that has a settings store. The store is
    // declared before the fixture, so it outlives the window that uses it.
    e.window = std::make_unique<TForm1>(&e.dialogs, Env::Default(), &store);
    TForm1& w = e.w();
    const int layoutItems = static_cast<int>(Menu(w, "N1")->actions().size());
    QCOMPARE(Menu(w, "N1")->actions().back(), w.Action("Exit1"));  // no recent scenes yet
    const std::string first = e.WriteScene(MakeScene(SearchNames()), "a&b.bin");
    const std::string second = e.WriteScene(MakeScene(3, 1, 1, 1));
    e.Open(first);
    e.Open(second);
    // Before the separator above "Выход": a separator, then the scenes, most recent first,
    // each with its full path as the hint.
    const QList<QAction*> items = Menu(w, "N1")->actions();
    // Two scenes add three entries, as a separator stands before them. The whole group starts at a
    // fixed place in the menu.
    QCOMPARE(items.size(), layoutItems + 3);
    const int at = kRecentScenesPosition;
    QVERIFY(items[at]->isSeparator());
    QCOMPARE(items[at + 1]->text(), QStringLiteral("&1 scene2.bin"));
    QCOMPARE(items[at + 1]->toolTip(), QString::fromStdString(second));
    // In a menu text "&" marks the key of the item: "&2" gives it the key 2. An ampersand in a
    // file name has to be doubled to be seen, so "a&b.bin" becomes "a&&b.bin".
    QCOMPARE(items[at + 2]->text(), QStringLiteral("&2 a&&b.bin"));
    QVERIFY(items[at + 3]->isSeparator());
    QCOMPARE(items.back(), w.Action("Exit1"));
    items[at + 2]->trigger();
    QCOMPARE(w.presenter().document().path(), first);
    // Opening a scene that is already listed moves it and adds no second entry, so the menu keeps
    // its size.
    QCOMPARE(Menu(w, "N1")->actions().size(), layoutItems + 3);

    // A code page: its item is checked, the rows are read in it, the choice is kept.
    w.Action("CodePage1252")->trigger();
    QVERIFY(w.Action("CodePage1252")->isChecked());
    QVERIFY(!w.Action("CodePageSystem")->isChecked());
    QCOMPARE(w.presenter().document().codePage(), NameCodePage::k1252);
    QCOMPARE(store.values.at("nameCodePage"), std::string("1252"));
    w.Action("CodePageSystem")->trigger();
    QCOMPARE(w.presenter().document().codePage(), NameCodePage::kSystemDefault);
    QVERIFY(e.dialogs.errors.empty());
}

// Every caption of the layout's controls and menu, the status bar and the undo item as they
// read in `language`; the language's item is the checked one.
void ExpectCaptionsIn(TForm1& w, Language language) {
    // Empty texts are passed over, and so are edit boxes, whose text is the user's, and the status
    // bar, which is checked at the end. What remains must be a label or a button, as the text is
    // read through one of these two.
    for (const ControlLayout& entry : kControls) {
        if (entry.text.empty() || entry.kind == ControlKind::kEdit ||
            entry.kind == ControlKind::kStatusBar)
            continue;
        QWidget* control = w.Control(entry.name);
        const QString shown = qobject_cast<QLabel*>(control)
                                  ? qobject_cast<QLabel*>(control)->text()
                                  : qobject_cast<QAbstractButton*>(control)->text();
        const std::string_view wanted = TextIn(entry, language);
        QCOMPARE(shown, QString::fromUtf8(wanted.data(), wanted.size()));
    }
    for (const MenuLayout& entry : kMenu) {
        if (entry.kind == MenuEntryKind::kSeparator)
            continue;
        const QString name = QString::fromUtf8(entry.name.data(), entry.name.size());
        const QString shown = entry.kind == MenuEntryKind::kMenu
                                  ? w.findChild<QMenu*>(name)->title()
                                  : w.Action(entry.name)->text();
        const std::string_view wanted = CaptionIn(entry, language);
        QCOMPARE(shown, QString::fromUtf8(wanted.data(), wanted.size()));
        // Holds for the items that choose a language only; for the others LanguageOf gives nothing
        // to compare.
        if (LanguageOf(entry.command))
            QCOMPARE(w.Action(entry.name)->isChecked(), LanguageOf(entry.command) == language);
    }
    // This needs a window without an open scene, since with one the status bar shows a count.
    const std::string_view status = TextIn(Text::kNoCount, language);
    QCOMPARE(StatusText(w), QString::fromUtf8(status.data(), status.size()));
}

// Switches to English in one window and looks for it in a second one built on the same store, then
// switches back.
void WindowTest::captionsInTheChosenLanguage() {
    MemorySettings store;
    {
        QtEditor e;
        e.window = std::make_unique<TForm1>(&e.dialogs, Env::Default(), &store);
        ExpectCaptionsIn(e.w(), Language::kRussian);
        // The toolkit's file dialog speaks the window's language too.
        const auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
        QVERIFY(lookIn() != QStringLiteral("Look in:"));
        e.w().Action("LanguageEnglish")->trigger();
        ExpectCaptionsIn(e.w(), Language::kEnglish);
        QCOMPARE(lookIn(), QStringLiteral("Look in:"));
        // The code pages and the languages are separate groups of choices: choosing in one must
        // not uncheck the other.
        QVERIFY(e.w().Action("CodePageSystem")->isChecked());  // the code page's choice stays
        QCOMPARE(Item(e.w(), "Undo1")->text(), QStringLiteral("Undo"));
        // The toolkit's own news of the change captions nothing differently.
        QEvent change(QEvent::LanguageChange);
        // Qt sends this event when translators are loaded or removed. The window must keep the
        // captions of its own language when it arrives.
        QApplication::sendEvent(&e.w(), &change);
        ExpectCaptionsIn(e.w(), Language::kEnglish);
    }
    // The next run starts in English; Russian comes back at once.
    QtEditor e;
    // Nothing but the store is left of the first window, so the language can come from there
    // alone.
    e.window = std::make_unique<TForm1>(&e.dialogs, Env::Default(), &store);
    ExpectCaptionsIn(e.w(), Language::kEnglish);
    e.w().Action("LanguageRussian")->trigger();
    ExpectCaptionsIn(e.w(), Language::kRussian);
    QCOMPARE(Item(e.w(), "Undo1")->text(), QStringLiteral("Отменить"));
    QVERIFY(e.dialogs.errors.empty());
}

// The windows of their own take the chosen language too.
void WindowTest::importDialogAndRecordViewInEnglish() {
    QtEditor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    QVERIFY(e.Show());
    w.Action("LanguageEnglish")->trigger();

    QStringList import;
    // The dialog is recognised by dynamic_cast, which unlike qobject_cast needs no Q_OBJECT in its
    // class. Any other box is rejected, so the test goes on and fails at the comparison.
    WhenModal([&import](QWidget* box) {
        auto* dialog = dynamic_cast<SceneImportDialog*>(box);
        if (dialog == nullptr)
            return static_cast<QDialog*>(box)->reject();
        import << dialog->windowTitle()
               << static_cast<QPushButton*>(dialog->Control("ImportApply"))->text()
               << static_cast<QPushButton*>(dialog->Control("ImportCancel"))->text()
               << static_cast<QLabel*>(dialog->Control("ImportCount"))->text();
        dialog->reject();
    });
    QtDialogs dialogs(&w);
    // The model carries the language the dialog is worded in, so it is passed here; models built
    // without this argument give a Russian dialog in the tests further down.
    SceneImportModel model(Env::Default(), e.WriteScene(MakeScene(2, 1, 1, 1), "other.bin"),
                           NameCodePage::k1251, Language::kEnglish);
    QVERIFY(!dialogs.RunSceneImport(model));
    QCOMPARE(import, (QStringList{QStringLiteral("Import from Scene"), QStringLiteral("Import"),
                                  QStringLiteral("Cancel"), QStringLiteral("Objects: 2")}));

    QStringList view;
    WhenModal([&view](QWidget* box) {
        auto* dialog = qobject_cast<RecordViewDialog*>(box);
        if (dialog == nullptr) {
            box->close();
            return;
        }
        // Takes just the first two lines of the properties, the category and the index, as the
        // rest depends on the record.
        view << Named<QPlainTextEdit>(*dialog, "properties")
                    ->toPlainText()
                    .section(QLatin1Char('\n'), 0, 1)
             << Named<QPushButton>(*dialog, "copy")->text()
             << Named<QPushButton>(*dialog, "close")->text();
        dialog->close();
    });
    ClickRow(List(w), 0);
    w.Action("RecordView1")->trigger();
    QCOMPARE(view, (QStringList{QStringLiteral("Category: Objects\nIndex: 0"),
                                QStringLiteral("Copy Dump"), QStringLiteral("Close")}));
    QVERIFY(e.dialogs.errors.empty());
}

// Writes with one store and reads with another, so the values must have gone through the file.
void WindowTest::settingsKeptInAnIniFile() {
    TempDir folder;
    const QString path = QString::fromStdString(folder.path("velmoran.conf"));
    {
        QtSettingsStore store(path);
        store.Write("recentScenes/1", "/мод/scene2.bin");
        store.Write("nameCodePage", "1251");
    }
    // The first store has been destroyed at the end of its block, which is when its values have to
    // be on the disk at the latest.
    QtSettingsStore store(path);
    QCOMPARE(store.Read("recentScenes/1"), std::optional<std::string>("/мод/scene2.bin"));
    QCOMPARE(store.Read("nameCodePage"), std::optional<std::string>("1251"));
    // A key that was never written is told apart from an empty value: the result holds nothing at
    // all.
    QVERIFY(!store.Read("dialogs/sceneopen/folder").has_value());
}

// Sends Del to the search box and to the list, which must treat it differently, then goes through
// the menu items for deleting, importing and exporting.
void WindowTest::deleteByDelOnTheListAndTheNewItemsReachThePresenter() {
    QtEditor e;
    TForm1& w = e.w();
    QVERIFY(e.Show());
    const SceneDocument document = MakeScene(4, 2, 1, 1);
    e.Open(e.WriteScene(document));
    QCOMPARE(ListTexts(*List(w)).size(), 4);
    // Del in the search box deletes text, not records.
    Edit(w, "find")->setText(QStringLiteral("ab"));
    Edit(w, "find")->setFocus();
    Edit(w, "find")->setCursorPosition(0);
    // With the cursor before the first letter Del removes the "a". The list must still have its
    // four rows, though the same key deletes records there.
    QTest::keyClick(Edit(w, "find"), Qt::Key_Delete);
    QCOMPARE(Edit(w, "find")->text(), QStringLiteral("b"));
    QCOMPARE(ListTexts(*List(w)).size(), 4);
    // Del on the list deletes the selected records; the row after them is selected.
    ClickRow(List(w), 1);
    List(w)->setFocus();
    QTest::keyClick(List(w), Qt::Key_Delete);
    // Row 1 was deleted out of 0 to 3, so the old records 0, 2 and 3 remain.
    QCOMPARE(ListTexts(*List(w)),
             (QStringList{Texts(ExpectedNames(document, Category::kObjects))[0],
                          Texts(ExpectedNames(document, Category::kObjects))[2],
                          Texts(ExpectedNames(document, Category::kObjects))[3]}));
    // The selection is on row 1 again, which now holds the old record 2. A further Del would
    // therefore go on with the next record.
    QCOMPARE(w.SelectedRows(), std::vector<size_t>{1});
    QCOMPARE(w.Action("Undo1")->text(), QStringLiteral("Отменить: удаление"));
    // The menu items: each opens its dialog.
    w.Action("Delete1")->trigger();
    // The item acts on the row selected after the first deletion, which takes the list from three
    // rows to two.
    QCOMPARE(ListTexts(*List(w)).size(), 2);
    e.dialogs.Cancel();
    w.Action("ImportScene1")->trigger();
    QCOMPARE(e.dialogs.calls.back().name, std::string("sceneimport"));
    e.dialogs.Cancel();
    w.Action("ExportFolder1")->trigger();
    QCOMPARE(e.dialogs.calls.back().kind, FileDialogKind::kFolder);
}

// Picks an existing folder in the real dialog and checks that its path is returned and that the
// dialog was set to choose folders.
void WindowTest::folderDialogReturnsTheFolder() {
    QtEditor e;
    QVERIFY(e.Show());
    QtDialogs dialogs(&e.w());
    std::filesystem::create_directory(e.folder.root() / "out");
    FileDialogRequest request{"exportfolder",          FileDialogKind::kFolder, "", "", "",
                              e.folder.root().string()};
    bool foldersOnly = false;
    WhenModal([&](QWidget* box) {
        auto* dialog = qobject_cast<QFileDialog*>(box);
        QVERIFY(dialog != nullptr);
        foldersOnly = dialog->fileMode() == QFileDialog::Directory;
        dialog->selectFile(QStringLiteral("out"));
        // Called through QDialog, where accept is public, as in the import dialog's test.
        static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(dialogs.RunFileDialog(request), std::vector<std::string>{e.folder.path("out")});
    QVERIFY(foldersOnly);
}

// Presses one of the three buttons in each round; captions[k] must give expected[k]. Escape is
// tried last and counts as cancelling.
void WindowTest::existingFilesQuestionOffersThreeAnswers() {
    QtEditor e;
    QVERIFY(e.Show());
    QtDialogs dialogs(&e.w());
    const QStringList captions = {"Заменить", "Пропустить", "Отмена"};
    const ExistingFilesChoice expected[] = {
        ExistingFilesChoice::kReplace, ExistingFilesChoice::kSkip, ExistingFilesChoice::kCancel};
    for (int k = 0; k < 3; ++k) {
        WhenModal([&](QWidget* box) {
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
                if (button->text() == captions[k])
                    button->click();
            }
        });
        QCOMPARE(dialogs.AskExistingFiles("Velmoran", "?", {"Заменить", "Пропустить", "Отмена"}),
                 expected[k]);
    }
    // Esc writes nothing.
    WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(dialogs.AskExistingFiles("Velmoran", "?", {"Заменить", "Пропустить", "Отмена"}),
             ExistingFilesChoice::kCancel);
}

// Works through the import dialog as a user would, first with the mouse and then by Enter, and
// checks that the result arrives in the model. The dialog is then cancelled twice on the same
// model.
void WindowTest::sceneImportDialogShowsTheOtherSceneAndReturnsTheSelection() {
    QtEditor e;
    QVERIFY(e.Show());
    QtDialogs dialogs(&e.w());
    const SceneDocument other = MakeScene(5, 3, 2, 2, 13);
    SceneImportModel model(Env::Default(), e.WriteScene(other, "other.bin"), NameCodePage::k1251);
    QStringList objects;
    QStringList definitions;
    QString count;
    QString title;
    int current = -1;
    bool laidOut = true;
    bool listFocused = false;
    WhenModal([&](QWidget* box) {
        auto* dialog = dynamic_cast<SceneImportDialog*>(box);
        if (dialog == nullptr)
            return static_cast<QDialog*>(box)->reject();
        title = dialog->windowTitle();
        // The controls of the layout, at their places.
        for (const ControlLayout& entry : kSceneImportControls) {
            QWidget* control = dialog->Control(entry.name);
            // One flag sums up the whole layout, and once false it stays so. The check for null
            // comes before the geometry is read.
            laidOut = laidOut && control != nullptr &&
                      control->geometry() ==
                          QRect(entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height);
        }
        objects = ListTexts(*Named<QTableView>(*dialog, "ImportList"));
        listFocused = dialog->focusWidget() == Named<QTableView>(*dialog, "ImportList");
        ClickIndicator(static_cast<QRadioButton*>(dialog->Control("ImportDefinitions")));
        definitions = ListTexts(*Named<QTableView>(*dialog, "ImportList"));
        count = static_cast<QLabel*>(dialog->Control("ImportCount"))->text();
        // The search moves the current row, not the selection.
        QTest::keyClicks(dialog->Control("ImportFind"),
                         QString::fromStdString(ExpectedNames(other, Category::kDefinitions)[1]));
        // The second of the three definitions was typed, so the current row must be 1. The
        // selection is made separately by the clicks that follow.
        current = Named<QTableView>(*dialog, "ImportList")->currentIndex().row();
        ClickRow(Named<QTableView>(*dialog, "ImportList"), 0);
        ClickRow(Named<QTableView>(*dialog, "ImportList"), 2, Qt::ControlModifier);
        // Enter presses "Импортировать" from the list.
        Named<QTableView>(*dialog, "ImportList")->setFocus();
        QTest::keyClick(Named<QTableView>(*dialog, "ImportList"), Qt::Key_Return);
        // If Enter did not close the dialog it is rejected here, so the test fails at the result
        // of RunSceneImport and does not hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    QVERIFY(dialogs.RunSceneImport(model));
    QCOMPARE(title, QStringLiteral("Импорт из сцены"));
    QVERIFY(laidOut);
    QVERIFY(listFocused);
    QCOMPARE(objects, Texts(ExpectedNames(other, Category::kObjects)));
    QCOMPARE(definitions, Texts(ExpectedNames(other, Category::kDefinitions)));
    QCOMPARE(count, QStringLiteral("Объекты: 3"));
    QCOMPARE(current, 1);
    QCOMPARE(model.category(), Category::kDefinitions);
    // The chosen rows are indices within the category shown when the dialog was accepted:
    // definitions 0 and 2.
    QCOMPARE(model.chosen(), (std::vector<size_t>{0, 2}));

    // Esc is "Отмена"; so is the button.
    WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QVERIFY(!dialogs.RunSceneImport(model));
    WhenModal([](QWidget* box) {
        static_cast<QPushButton*>(static_cast<SceneImportDialog*>(box)->Control("ImportCancel"))
            ->click();
    });
    QVERIFY(!dialogs.RunSceneImport(model));
}

// The import dialog's list as the main one: Ctrl+A selects every row, Shift+End from the start
// selects to the end without Home first; "Импортировать" is greyed out while nothing is chosen;
// each category keeps its selection while another is shown.
void WindowTest::sceneImportDialogKeysGreyingAndKeptChoices() {
    QtEditor e;
    QVERIFY(e.Show());
    QtDialogs dialogs(&e.w());
    const SceneDocument other = MakeScene(5, 3, 2, 2, 13);
    SceneImportModel model(Env::Default(), e.WriteScene(other, "other.bin"), NameCodePage::k1251);
    // The answers are collected inside the dialog and compared after it has closed.
    bool greyedAtFirst = false;
    bool enabledAfterCtrlA = false;
    int selectedAfterCtrlA = 0;
    int selectedAfterShiftEnd = 0;
    bool greyedOnEmpty = false;
    int keptObjects = 0;
    WhenModal([&](QWidget* box) {
        auto* dialog = static_cast<SceneImportDialog*>(box);
        auto* apply = static_cast<QPushButton*>(dialog->Control("ImportApply"));
        QTableView* list = Named<QTableView>(*dialog, "ImportList");
        greyedAtFirst = !apply->isEnabled();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        selectedAfterCtrlA = static_cast<int>(list->selectionModel()->selectedRows().size());
        // The button follows the selection: it was grey with nothing chosen and must come alive
        // with the five objects.
        enabledAfterCtrlA = apply->isEnabled();
        // Definitions: nothing chosen there yet; Shift+End from the first row.
        ClickIndicator(static_cast<QRadioButton*>(dialog->Control("ImportDefinitions")));
        greyedOnEmpty = !apply->isEnabled();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End, Qt::ShiftModifier);
        selectedAfterShiftEnd = static_cast<int>(list->selectionModel()->selectedRows().size());
        // Back to Objects: its rows are selected again; then back to Definitions to import.
        ClickIndicator(static_cast<QRadioButton*>(dialog->Control("ImportObjects")));
        // The objects were left with five rows selected while the definitions were shown. Coming
        // back must select the same five again.
        keptObjects = static_cast<int>(list->selectionModel()->selectedRows().size());
        ClickIndicator(static_cast<QRadioButton*>(dialog->Control("ImportDefinitions")));
        apply->click();
    });
    QVERIFY(dialogs.RunSceneImport(model));
    QVERIFY(greyedAtFirst);
    QCOMPARE(selectedAfterCtrlA, 5);
    QVERIFY(enabledAfterCtrlA);
    QVERIFY(greyedOnEmpty);
    QCOMPARE(selectedAfterShiftEnd, 3);
    QCOMPARE(keptObjects, 5);
    QCOMPARE(model.category(), Category::kDefinitions);
    // What is imported is the selection of the category on show, the three definitions. The
    // objects' selection was kept as well but is not part of the result.
    QCOMPARE(model.chosen(), (std::vector<size_t>{0, 1, 2}));
}

// Each status text, with the largest counts a scene holds (and an export's few hundred files)
// and a short folder name, fits in the status bar's panel in both languages; a longer folder
// name is shortened to fit.
void WindowTest::statusTextsFitTheBarInBothLanguages() {
    QtEditor e;
    TForm1& w = e.w();
    QVERIFY(e.Show());
    const std::string many = "1000000";
    const std::string folder = "mods";
    for (const Language language : kLanguages) {
        // A text together with the arguments it needs. The arguments are the widest expected:
        // seven digits for a count and three for files.
        const struct {
            Text text;
            std::vector<std::string> arguments;
        } cases[] = {
            {Text::kNoCount, {}},
            {Text::kCount, {many}},
            {Text::kNotInOtherScene, {many}},
            {Text::kFilesWritten, {folder, "999"}},
            {Text::kFilesWrittenSkipped, {folder, "999", "999"}},
            // A mod's counts too long for their words stand alone (the presenter's choice).
            {Text::kModAppliedShort, {many, "999", "999"}},
        };
        for (const auto& c : cases) {
            // The views point into the strings of `c`, which live as long as the loop over the
            // cases.
            std::vector<std::string_view> arguments(c.arguments.begin(), c.arguments.end());
            std::string text;
            // TextIn takes its arguments as a list in braces, whose length is fixed where it is
            // written. So each number of arguments has a call of its own, up to three.
            switch (arguments.size()) {
                case 0:
                    text = TextIn(c.text, language, {});
                    break;
                case 1:
                    text = TextIn(c.text, language, {arguments[0]});
                    break;
                case 2:
                    text = TextIn(c.text, language, {arguments[0], arguments[1]});
                    break;
                default:
                    text = TextIn(c.text, language, {arguments[0], arguments[1], arguments[2]});
            }
            // On a failure the message gives the text and its width in pixels, which tells how
            // much has to be cut.
            QVERIFY2(w.StatusTextFits(text),
                     (text + " is " +
                      std::to_string(Named<QStatusBar>(w, "StatusBar")
                                         ->fontMetrics()
                                         .horizontalAdvance(QString::fromStdString(text))) +
                      " pixels")
                         .c_str());
        }
        QVERIFY(w.StatusTextFits("Save complete."));
    }
    // Shows that StatusTextFits can say no; otherwise the checks above would pass with a function
    // that accepts anything.
    QVERIFY(!w.StatusTextFits(std::string(200, 'W')));
    // An export into a folder of a long name: the status names it shortened, whole numbers
    // and all, in the bar.
    e.Open(e.WriteScene(MakeScene(3, 1, 1, 1)));
    const std::string longName = "Моды для сцены с очень длинным именем папки";
    // The name is Cyrillic in UTF-8, and u8path reads it as such whatever the system's narrow
    // encoding is.
    std::filesystem::create_directory(std::filesystem::u8path(e.folder.path(longName)));
    ClickRow(List(w), 0);
    e.dialogs.Answer({e.folder.path(longName)});
    w.Action("ExportFolder1")->trigger();
    QCOMPARE(e.dialogs.errors, std::vector<std::string>{});
    const std::string status = w.presenter().StatusText();
    QVERIFY2(w.StatusTextFits(status), status.c_str());
    // The folder's name is cut, marked by "…", while the closing quote and the number after it
    // stay whole: one record was exported, so one file was written.
    QVERIFY2(
        status.find("…") != std::string::npos && status.find("»: записано 1") != std::string::npos,
        status.c_str());
}

// The object's tail becomes `tail`, its size following.
void SetObjectTail(SceneDocument& d, size_t index, const std::string& tail) {
    standobj& object = d.objects[index];
    // The size counts the tail, so the old tail's length is taken off before the new one's is
    // added, and this has to happen before the tail is replaced. A record of size 100 with a tail
    // of 3 bytes gets size 101 for the tail "mine".
    object.size = static_cast<uint32_t>(object.size - object.tail.size() + tail.size());
    // The callers pass strings that may be gone after the call, so the bytes are handed to the
    // document through Keep.
    object.tail = d.Keep(tail);
}

// Runs the merge dialog three times over the same files: with the conflict taken from the mod but
// cancelled, applied by Enter with the sides as they come, and left by Escape.
void WindowTest::modMergeDialogByKeyboard() {
    QtEditor e;
    QVERIFY(e.Show());
    QCOMPARE(e.w().Action("ApplyMod1")->text(), QStringLiteral("Применить мод..."));
    // The open scene and the mod both changed object 1: one conflict.
    SceneDocument base = MakeScene(3, 1, 1, 1);
    for (size_t i = 0; i < base.objects.size(); ++i)
        SetName(base.objects[i], "obj" + std::to_string(i));
    FixRootSize(base);
    // Both scenes start as copies of the same base, so the edits that follow are the whole
    // difference between the three files.
    SceneDocument mine = base;
    SetObjectTail(mine, 1, "mine");
    FixRootSize(mine);
    SceneDocument mod = base;
    SetObjectTail(mod, 1, "mod");
    // Object 2 is changed by the mod alone. That is no conflict, so the change is to be merged
    // without a question.
    SetObjectTail(mod, 2, "mod2");
    FixRootSize(mod);
    const QString modPath = QString::fromStdString(e.WriteScene(mod, "mod.bin"));
    const std::string basePath = e.WriteScene(base, "base.bin");
    MemorySettings settings;
    Document document(Env::Default(), settings);
    document.Open(e.WriteScene(mine, "mine.bin"), [](int) {});
    FileDialog modFile("modopen", FileDialogKind::kOpen, "scene2.bin", "*.bin");
    FileDialog originalFile("modoriginal", FileDialogKind::kOpen, "scene2.bin", "*.bin");
    ScriptedDialogs files;
    // The dialog does not read files itself: it calls this with the two paths, and the open
    // document compares them with its own scene.
    const auto read = [&document](const std::string& m, const std::string& o) {
        return document.OpenMod(m, o, Language::kRussian);
    };
    QtDialogs dialogs(&e.w());

    // Typed mod, browsed original, the conflict taken from the mod, Enter on "Отмена".
    {
        ModMergeDialog dialog(files, modFile, originalFile, read, Language::kRussian);
        // One answer is enough, as the mod's path is typed and only the original is browsed for.
        files.Answer({basePath});
        QString changes;
        QStringList conflicts;
        bool focusedField = false;
        WhenModal([&](QWidget* box) {
            auto* d = dynamic_cast<QtModMergeDialog*>(box);
            if (d == nullptr)
                return static_cast<QDialog*>(box)->reject();
            focusedField = d->focusWidget() == Named<QLineEdit>(*d, "ModScene");
            QTest::keyClicks(Named<QLineEdit>(*d, "ModScene"), modPath);
            QTest::keyClick(Named<QLineEdit>(*d, "ModScene"),
                            Qt::Key_Tab);  // to the mod's browse button
            QTest::keyClick(Named<QPushButton>(*d, "ModBrowse"),
                            Qt::Key_Tab);  // to the original's field
            QTest::keyClick(Named<QLineEdit>(*d, "ModOriginal"), Qt::Key_Tab);
            QTest::keyClick(Named<QPushButton>(*d, "ModOriginalBrowse"),
                            Qt::Key_Space);  // browse: then read
            changes = Named<QLabel>(*d, "ModChanges0")->text();
            conflicts = ListTexts(*Named<QTableView>(*d, "ModConflicts"));
            Named<QPushButton>(*d, "ModTakeOthers")->setFocus();
            QTest::keyClick(Named<QPushButton>(*d, "ModTakeOthers"), Qt::Key_Space);
            // The list is read a second time after the button was pressed and added to the first
            // reading, so `conflicts` holds the one conflict before and after: first on this
            // scene's side, then on the mod's.
            conflicts += ListTexts(*Named<QTableView>(*d, "ModConflicts"));
            Named<QPushButton>(*d, "ModCancel")->setFocus();
            QTest::keyClick(Named<QPushButton>(*d, "ModCancel"), Qt::Key_Return);
            // A dialog still open at this point is accepted, the opposite of what is expected, so
            // that the check for a cancel fails instead of the test hanging.
            if (d->isVisible())
                d->accept();
        });
        QVERIFY(!dialogs.RunModMerge(dialog));
        QVERIFY(focusedField);
        // Two changes, objects 1 and 2, are counted against the original, whether or not they
        // conflict with this scene.
        QCOMPARE(changes, QStringLiteral("Objects: изменено 2, добавлено 0, удалено 0"));
        QCOMPARE(conflicts,
                 (QStringList{QStringLiteral("[эта сцена] Objects «obj1»: изменена здесь и в моде"),
                              QStringLiteral("[мод] Objects «obj1»: изменена здесь и в моде")}));
        QVERIFY(dialog.model() != nullptr);
        QCOMPARE(dialog.model()->side(0), MergeSide::kOthers);
        // The browse button asked for one file, the original; the typed path went in without a
        // dialog.
        QCOMPARE(files.calls.size(), size_t{1});
        QCOMPARE(files.calls[0].name, std::string("modoriginal"));
    }
    // Enter from the list applies once both fields are read; the sides come back.
    {
        ModMergeDialog dialog(files, modFile, originalFile, read, Language::kEnglish);
        dialog.SetModPath(modPath.toStdString());
        dialog.SetOriginalPath(basePath);
        QString title;
        QString apply;
        WhenModal([&](QWidget* box) {
            auto* d = dynamic_cast<QtModMergeDialog*>(box);
            if (d == nullptr)
                return static_cast<QDialog*>(box)->reject();
            title = d->windowTitle();
            apply = Named<QPushButton>(*d, "ModApply")->text();
            // The fields were filled: the first Enter reads and shows them, the second applies.
            Named<QTableView>(*d, "ModConflicts")->setFocus();
            QTest::keyClick(Named<QTableView>(*d, "ModConflicts"), Qt::Key_Return);
            QTest::keyClick(Named<QTableView>(*d, "ModConflicts"), Qt::Key_Return);
            // Still open after two presses of Enter means that it did not apply; the rejection
            // then makes the next check fail.
            if (d->isVisible())
                d->reject();
        });
        QVERIFY(dialogs.RunModMerge(dialog));
        QCOMPARE(title, QStringLiteral("Apply Mod"));
        QCOMPARE(apply, QStringLiteral("Apply"));
        QVERIFY(document.ApplyMod(*dialog.model(), Category::kObjects));
        // The conflict was left on its first side, this scene's, so object 1 keeps "mine". Object
        // 2 had no conflict and takes the mod's "mod2".
        QCOMPARE(std::string(document.records().objects[1].tail.view()), std::string("mine"));
        QCOMPARE(std::string(document.records().objects[2].tail.view()), std::string("mod2"));
    }
    // Esc is "Отмена".
    {
        ModMergeDialog dialog(files, modFile, originalFile, read, Language::kRussian);
        WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QVERIFY(!dialogs.RunModMerge(dialog));
    }
}

// One line of the file is neither a group nor a key with a value. The entries around it must still
// be read, and the next save must not lose them.
void WindowTest::damagedIniFileKeepsWhatItHolds() {
    TempDir folder;
    const std::string damaged =
        "[recentScenes]\ncount=3\n1=/a/1.bin\njust a line\n2=/b/2.bin\n3=/c/3.bin\n";
    folder.Write("velmoran.ini", damaged);
    const QString path = QString::fromStdString(folder.path("velmoran.ini"));
    {
        QtSettingsStore store(path);
        QCOMPARE(RecentScenes::Load(store).paths(),
                 (std::vector<std::string>{"/a/1.bin", "/b/2.bin", "/c/3.bin"}));
        // The next open adds to the list rather than writing a shortened one over it.
        RecentScenes recent = RecentScenes::Load(store);
        // The new scene goes to the front, so it comes before the three that were read when the
        // list is loaded again.
        recent.Add("/d/4.bin");
        QVERIFY(recent.Save(store));
    }
    // The file as it was is put aside under another name before the repaired one takes its place,
    // byte for byte the same.
    QCOMPARE(folder.Read("velmoran.ini.damaged"), damaged);
    QtSettingsStore store(path);
    QCOMPARE(RecentScenes::Load(store).paths(),
             (std::vector<std::string>{"/d/4.bin", "/a/1.bin", "/b/2.bin", "/c/3.bin"}));
}

// A scene whose name is no UTF-8 (bytes of another encoding) opens from the command line,
// shows its bytes visibly, and opens again from the recent list, also after a restart.
void WindowTest::pathThatIsNoUtf8OpensShowsAndOpensAgain() {
    TempDir config;
    const QString ini = QString::fromStdString(config.path("velmoran.ini"));
    // 0xFF and 0xFE never occur in UTF-8, and 0xE8 would have to be followed by two continuation
    // bytes, not by "ne". The letter after each escape is no hex digit, so the escape ends where
    // it should.
    const std::string name = "\xFF\xFEsc\xE8ne.bin";
    std::string path;
    {
        QtSettingsStore store(ini);
        QtEditor e;
        e.window = std::make_unique<TForm1>(&e.dialogs, Env::Default(), &store);
        config.Write(name, SceneFileBytes(MakeScene(SearchNames())));  // outlives `e`
        path = config.path(name);
        e.w().presenter().OpenAtStart(path);
        QCOMPARE(e.dialogs.errors, std::vector<std::string>{});
        QCOMPARE(e.w().presenter().document().path(), path);
        // The bytes that cannot be decoded are written out as \xFF and the like, so the name stays
        // readable and two such names can be told apart.
        QCOMPARE(e.w().windowTitle(), QStringLiteral("\\xFF\\xFEsc\\xE8ne.bin — Velmoran"));
        QVERIFY(e.w().toolTip().endsWith(QStringLiteral("/\\xFF\\xFEsc\\xE8ne.bin")));
        // A drop carries the name's bytes percent-encoded.
        QMimeData data;
        // The address is put together from the raw bytes, percent-encoded with the slashes kept.
        // Going through a QString would lose the bytes that are no text.
        data.setUrls({QUrl::fromEncoded("file://" +
                                        QByteArray::fromStdString(path).toPercentEncoding("/"))});
        QVERIFY(e.Show());
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&e.w(), &drop);
        // The dropped scene is the one already open, so there is no change to wait for; the pause
        // just gives a delayed open time to happen or to fail.
        QTest::qWait(50);
        QCOMPARE(e.dialogs.errors, std::vector<std::string>{});
        QCOMPARE(e.w().presenter().document().path(), path);
        e.folder.Write("scene2.bin", SceneFileBytes(MakeScene(3, 1, 1, 1)));
        // Opening a second scene pushes the first to the second place in the recent list, where
        // the next window has to find it.
        e.Open(e.folder.path("scene2.bin"));
    }
    QtSettingsStore store(ini);
    QtEditor e;
    e.window = std::make_unique<TForm1>(&e.dialogs, Env::Default(), &store);
    const std::vector<QAction*> recent = RecentItems(e.w());
    QCOMPARE(recent.size(), size_t{2});
    QCOMPARE(recent[1]->text(), QStringLiteral("&2 \\xFF\\xFEsc\\xE8ne.bin"));
    // The path comes back from the settings file here. It has to be the original bytes, since a
    // file of the name as displayed does not exist.
    recent[1]->trigger();
    QCOMPARE(e.dialogs.errors, std::vector<std::string>{});
    QCOMPARE(e.w().presenter().document().path(), path);
    QCOMPARE(List(e.w())->model()->rowCount(), 7);
}

// Creates the QApplication that the widgets need and runs the slots. The class is declared in a
// source file and has Q_OBJECT, so the generated moc file is included after it.
QTEST_MAIN(WindowTest)

#include "window_test.moc"
