// The editor's window: its layout and start-up state, the category buttons and the list, the
// search, opening and saving a scene, and the panels.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include "editor_fixture.h"
#include "platform/codepage.h"
#include "scene/scene_reader.h"
#include "tools/scenegen/scene_generator.h"

using namespace velmoran;
using namespace velmoran::apptest;

namespace {

const QString kNoCount = QStringLiteral("Объекты:");

// The first text equal to `name` without regard to capitals.
int FirstMatch(const QStringList& texts, const QString& name) {
    for (int row = 0; row < texts.size(); ++row) {
        if (texts[row].compare(name, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

QString CountText(qsizetype count) {
    return QStringLiteral("Объекты: ") + QString::number(count);
}

SceneNames SearchNames() {
    SceneNames names;
    names.objects = {"house", "Tree", "дом", "house", "rock", "", "Tree2"};
    names.definitions = {"bridge", "Дерево"};
    names.initScripts = {"start"};
    names.uvScrollings = {"water", "lava"};
    return names;
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    void startUpState();
    void layout_data();
    void layout();
    void windowSettings();
    void fontsAreMonospaceWhereLucidaIsAsked();
    void tabOrder();
    void fileDialogs();
    void componentsAndHandlersByName();

    void categoryHandlerRunsOnlyWhenChecked();
    void categoryRefill_data();
    void categoryRefill();
    void listShowsNamesInTheNameCodePage();
    void disabledButtonsDoNotReact();

    void search_data();
    void search();
    void searchNeverChangesTheSelection();
    void searchOfTheCurrentItemDoesNotScroll();
    void searchBringsTheFoundItemIntoView();
    void switchingCategoryDoesNotRepeatTheSearch();

    void openCancelledFirstTime();
    void openCancelledAfterAnOpenKeepsTheScene();
    void openFailureKeepsTheOldDocument_data();
    void openFailureKeepsTheOldDocument();
    void openFailureAtTheFirstOpen();
    void secondOpenReplacesTheFirst_data();
    void secondOpenReplacesTheFirst();
    void openProgressReaches100();
    void openAtStartUp();

    void saveWritesTheDocument();
    void saveBeforeOpen();
    void failingSaveLeavesControlsDisabled();

    void bothPanelsOpenAtOnce();
    void renamePanelCancelBeforeOpen();
    void menuStaysEnabled();
    void localeChangeRereadsTheSeparator();
};

void WindowTest::startUpState() {
    Editor e;
    TForm1& w = e.w();
    QCOMPARE(Form1, &w);
    QCOMPARE(ListControlsEnabled(w), 0);
    for (QRadioButton* b : {w.RadioButton1, w.RadioButton2, w.RadioButton3, w.RadioButton4}) {
        QVERIFY(!b->isChecked());
    }
    QCOMPARE(w.statusText(), kNoCount);
    QCOMPARE(w.ListBox1->count(), 0);
    QVERIFY(w.find->text().isEmpty());
    QVERIFY(w.loadpanel->isHidden());
    QVERIFY(w.Panel1->isHidden());
    QVERIFY(w.Panel2->isHidden());
    QCOMPARE(w.Edit1->text(), QStringLiteral("0"));
    QVERIFY(w.renpref->text().isEmpty());
    QVERIFY(w.renpostf->text().isEmpty());
    QCOMPARE(w.ProgressBar->value(), 0);
    QCOMPARE(w.ProgressBar->minimum(), 0);
    QCOMPARE(w.ProgressBar->maximum(), 100);
    QCOMPARE(w.Label2->text(), QStringLiteral("Velmoran (Drelk)"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Velmoran"));
    QVERIFY(w.sceneopen->FileName.isEmpty());
    QVERIFY(e.Show());
    QVERIFY(!w.loadpanel->isVisible());
    QVERIFY(w.Label2->isVisible());
    QVERIFY(w.StatusBar->isVisible());
}

void WindowTest::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    // Positions within the parent's client area, at 96 dpi.
    QTest::newRow("ListBox1") << "ListBox1" << QRect(8, 32, 273, 505) << "";
    QTest::newRow("RadioButton1") << "RadioButton1" << QRect(8, 544, 81, 17) << "Objects";
    QTest::newRow("RadioButton2") << "RadioButton2" << QRect(80, 544, 113, 17) << "Definitions";
    QTest::newRow("RadioButton3") << "RadioButton3" << QRect(176, 544, 105, 17) << "Init Scripts";
    QTest::newRow("RadioButton4") << "RadioButton4" << QRect(8, 568, 57, 17) << "Other";
    QTest::newRow("StatusBar") << "StatusBar" << QRect(0, 605, 289, 19) << "";
    QTest::newRow("loadpanel") << "loadpanel" << QRect(16, 240, 257, 57) << "";
    QTest::newRow("find") << "find" << QRect(8, 4, 273, 21) << "";
    QTest::newRow("Panel2") << "Panel2" << QRect(24, 160, 233, 105) << "";
    QTest::newRow("Panel1") << "Panel1" << QRect(56, 216, 169, 185) << "";
    QTest::newRow("Label1") << "Label1" << QRect(8, 16, 88, 13) << "Загрузка...";
    QTest::newRow("ProgressBar") << "ProgressBar" << QRect(8, 32, 233, 9) << "";
    QTest::newRow("Label5") << "Label5" << QRect(16, 16, 168, 13) << "Дальность прорисовки:";
    QTest::newRow("Edit1") << "Edit1" << QRect(16, 40, 201, 21) << "0";
    QTest::newRow("Button3") << "Button3" << QRect(48, 72, 129, 17) << "Ok";
    QTest::newRow("Label3") << "Label3" << QRect(24, 16, 49, 11) << "Префикс";
    QTest::newRow("Label4") << "Label4" << QRect(24, 64, 56, 11) << "Постфикс";
    QTest::newRow("renpref") << "renpref" << QRect(24, 32, 121, 19) << "";
    QTest::newRow("renpostf") << "renpostf" << QRect(24, 80, 121, 19) << "";
    QTest::newRow("Button1") << "Button1" << QRect(24, 120, 121, 17) << "Переименовать";
    QTest::newRow("Button2") << "Button2" << QRect(24, 144, 121, 17) << "Отмена";
}

void WindowTest::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    Editor e;
    QVERIFY(e.Show());
    auto* widget = e.w().findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->geometry(), geometry);
    if (auto* label = qobject_cast<QLabel*>(widget))
        QCOMPARE(label->text(), text);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        QCOMPARE(edit->text(), text);
}

void WindowTest::windowSettings() {
    Editor e;
    TForm1& w = e.w();
    QCOMPARE(w.pos(), QPoint(432, 200));
    QVERIFY(e.Show());
    // The client area below the menu, and a size that cannot change.
    QCOMPARE(w.centralWidget()->size(), QSize(289, 624));
    QCOMPARE(w.centralWidget()->pos(), QPoint(0, w.menuBar()->height()));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.size(), QSize(289, 624 + w.menuBar()->height()));
    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    // Label2 sizes itself to its text; the panels lie over the list, Panel1 above Panel2.
    QCOMPARE(w.Label2->pos(), QPoint(120, 592));
    QCOMPARE(w.Label2->size(), w.Label2->sizeHint());
    const QObjectList& children = w.centralWidget()->children();
    QVERIFY(children.indexOf(w.Panel1) > children.indexOf(w.Panel2));
    QVERIFY(children.indexOf(w.Panel2) > children.indexOf(w.ListBox1));
    QVERIFY(children.indexOf(w.loadpanel) > children.indexOf(w.ListBox1));
    QCOMPARE(w.Panel1->frameShape(), QFrame::Panel);
    QCOMPARE(w.Panel1->frameShadow(), QFrame::Raised);
    // The list: extended selection, insertion order, uniform rows.
    QCOMPARE(w.ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(!w.ListBox1->isSortingEnabled());
    QVERIFY(w.ListBox1->uniformItemSizes());
    // No default button: Enter and Escape press nothing.
    for (QPushButton* b : {w.Button1, w.Button2, w.Button3}) {
        QVERIFY(!b->isDefault());
        QVERIFY(!b->autoDefault());
    }
    // The status bar's one panel, 200 wide.
    auto* panel = w.StatusBar->findChild<QLabel*>();
    QVERIFY(panel != nullptr);
    QCOMPARE(panel->width(), 200);
    QCOMPARE(panel->text(), kNoCount);
}

void WindowTest::fontsAreMonospaceWhereLucidaIsAsked() {
    Editor e;
    TForm1& w = e.w();
    const QList<QPair<QWidget*, int>> lucida = {
        {w.Label2, 11},       {w.ListBox1, 13},     {w.RadioButton1, 11}, {w.RadioButton2, 11},
        {w.RadioButton3, 11}, {w.RadioButton4, 11}, {w.find, 13},         {w.Label1, 13},
        {w.Label5, 13},       {w.Edit1, 13},        {w.Button3, 11},      {w.Label3, 11},
        {w.Label4, 11},       {w.renpref, 11},      {w.renpostf, 11},     {w.Button1, 11},
        {w.Button2, 11}};
    for (const auto& [widget, pixels] : lucida) {
        const QFont font = widget->font();
        QCOMPARE(font.family(), QStringLiteral("Lucida Console"));
        QCOMPARE(font.pixelSize(), pixels);
        // Where "Lucida Console" is missing, a monospace font stands in.
        QVERIFY2(IsMonospace(font), qPrintable(widget->objectName()));
    }
    QCOMPARE(w.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(w.font().pixelSize(), 11);
}

void WindowTest::tabOrder() {
    Editor e;
    TForm1& w = e.w();
    const QList<QWidget*> expected = {
        w.ListBox1, w.RadioButton1, w.RadioButton2, w.RadioButton3, w.RadioButton4, w.find,
        w.Edit1,    w.Button3,      w.renpref,      w.renpostf,     w.Button1,      w.Button2};
    // The focus chain visits the controls in this order.
    QList<QWidget*> seen;
    QWidget* at = w.ListBox1;
    for (int step = 0; step < 200 && seen.size() < expected.size(); ++step) {
        if (expected.contains(at) && !seen.contains(at))
            seen.append(at);
        at = at->nextInFocusChain();
    }
    QCOMPARE(seen, expected);
}

void WindowTest::fileDialogs() {
    Editor e;
    TForm1& w = e.w();
    QCOMPARE(w.sceneopen->kind(), FileDialog::Kind::kOpen);
    QCOMPARE(w.sceneopen->filterLabel(), QStringLiteral("scene2.bin"));
    QCOMPARE(w.sceneopen->filterPattern(), QStringLiteral("*.bin"));
    QCOMPARE(w.opendnc->kind(), FileDialog::Kind::kOpenMany);
    QCOMPARE(w.opendnc->filterLabel(), QStringLiteral("dnc files"));
    QCOMPARE(w.opendnc->filterPattern(), QStringLiteral("*.dnc"));
    QCOMPARE(w.SaveDialog1->kind(), FileDialog::Kind::kSave);
    QCOMPARE(w.SaveDialog1->filterLabel(), QStringLiteral("dnc file"));
    QCOMPARE(w.SaveDialog1->filterPattern(), QStringLiteral("*.dnc"));
    QCOMPARE(w.SaveDialog1->nameFilter(), QStringLiteral("dnc file (*.dnc)"));

    // A dialog keeps its file name; a cancel leaves it; the chosen files are emptied at
    // every use.
    e.dialogs.Answer({"/a/one.dnc", "/a/two.dnc"});
    QVERIFY(w.opendnc->Execute(&w));
    QCOMPARE(w.opendnc->FileName, QStringLiteral("/a/one.dnc"));
    QCOMPARE(w.opendnc->Files, QStringList({"/a/one.dnc", "/a/two.dnc"}));
    e.dialogs.Cancel();
    QVERIFY(!w.opendnc->Execute(&w));
    QCOMPARE(w.opendnc->FileName, QStringLiteral("/a/one.dnc"));
    QVERIFY(w.opendnc->Files.isEmpty());
    QCOMPARE(e.dialogs.calls.last().proposed, QStringLiteral("/a/one.dnc"));
}

void WindowTest::componentsAndHandlersByName() {
    Editor e;
    const char* names[] = {
        "ListBox1",     "RadioButton1", "RadioButton2", "RadioButton3", "MainMenu1", "N1",
        "RadioButton4", "StatusBar",    "N2",           "scene2bin1",   "N3",        "dnc1",
        "N4",           "loadpanel",    "Label1",       "ProgressBar",  "opendnc",   "find",
        "dnc2",         "SaveDialog1",  "N5",           "N6",           "sceneopen", "Label2",
        "Panel2",       "N7",           "Edit1",        "Label5",       "Button3",   "Panel1",
        "Label3",       "Label4",       "renpref",      "renpostf",     "Button1",   "Button2"};
    QCOMPARE(std::size(names), size_t{36});
    for (const char* name : names) {
        QVERIFY2(e.w().findChild<QObject*>(QString::fromLatin1(name)) != nullptr, name);
    }
    // The menu, in order, with captions and without shortcuts.
    QMenuBar* bar = e.w().MainMenu1;
    QCOMPARE(e.w().menuBar(), bar);
    QStringList menus;
    for (QAction* action : bar->actions())
        menus.append(action->text());
    QCOMPARE(menus, QStringList({"Файл", "Функции", "Параметры сцены..."}));
    const QList<QPair<QMenu*, QStringList>> items = {
        {e.w().N1, {"Открыть scene2.bin", "Сохранить изменения"}},
        {e.w().N2, {"Импорт dnc", "Экспорт dnc", "", "Переименовать"}},
        {e.w().N4, {"Дальность прорисовки"}}};
    for (const auto& [menu, captions] : items) {
        QStringList seen;
        for (QAction* action : menu->actions()) {
            seen.append(action->text());
            QVERIFY(action->shortcut().isEmpty());
            QVERIFY(!action->isCheckable());
            QVERIFY(action->icon().isNull());
        }
        QCOMPARE(seen, captions);
    }
    QVERIFY(e.w().N5->isSeparator());
}

void WindowTest::categoryHandlerRunsOnlyWhenChecked() {
    Editor e;
    TForm1& w = e.w();
    const SceneDocument document = MakeScene(SearchNames());
    e.Open(e.WriteScene(document));
    QVERIFY(e.dialogs.errors.isEmpty());
    QVERIFY(e.Show());
    QVERIFY(w.RadioButton1->isChecked());

    ClickIndicator(w.RadioButton2);
    QVERIFY(w.RadioButton2->isChecked());
    QVERIFY(!w.RadioButton1->isChecked());
    QCOMPARE(ListTexts(*w.ListBox1), ExpectedNames(document, Category::kDefinitions));

    // A click on the checked button, and checking it from the program, refill nothing: the
    // selection and an item the list did not have before stay.
    w.ListBox1->item(1)->setSelected(true);
    w.ListBox1->addItem(QStringLiteral("marker"));
    w.setStatusText(QStringLiteral("kept"));
    ClickIndicator(w.RadioButton2);
    w.RadioButton2->setChecked(true);
    QVERIFY(w.RadioButton2->isChecked());
    QCOMPARE(w.ListBox1->count(), 3);
    QVERIFY(w.ListBox1->item(1)->isSelected());
    QCOMPARE(w.statusText(), QStringLiteral("kept"));

    // Checking another button from the program runs its handler, and the checked one is
    // unchecked before that handler runs (the list still holds what it held).
    QStringList listWhenUnchecked;
    QObject::connect(w.RadioButton2, &QRadioButton::toggled, &w, [&](bool on) {
        if (!on)
            listWhenUnchecked = ListTexts(*w.ListBox1);
    });
    w.RadioButton4->setChecked(true);
    QCOMPARE(listWhenUnchecked.size(), 3);
    QCOMPARE(ListTexts(*w.ListBox1), ExpectedNames(document, Category::kOther));
    QCOMPARE(w.statusText(), CountText(2));
    QVERIFY(w.ListBox1->selectedItems().isEmpty());
}

void WindowTest::categoryRefill_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("uvSection");
    QTest::newRow("Objects") << 0 << true;
    QTest::newRow("Definitions") << 1 << true;
    QTest::newRow("Init Scripts") << 2 << true;
    QTest::newRow("Other") << 3 << true;
    QTest::newRow("Other, no UV-scrolling section") << 3 << false;
}

void WindowTest::categoryRefill() {
    QFETCH(int, button);
    QFETCH(bool, uvSection);
    Editor e;
    TForm1& w = e.w();
    SceneNames names = SearchNames();
    if (!uvSection) {
        names.uvScrollings.clear();
        names.uvSection = false;
    }
    const SceneDocument document = MakeScene(names);
    e.Open(e.WriteScene(document));
    QVERIFY(e.dialogs.errors.isEmpty());
    QVERIFY(e.Show());
    QRadioButton* buttons[] = {w.RadioButton1, w.RadioButton2, w.RadioButton3, w.RadioButton4};
    // Start from another category, so that the button goes from unchecked to checked.
    ClickIndicator(buttons[(button + 1) % 4]);
    w.ListBox1->selectAll();
    ClickIndicator(buttons[button]);
    const Category category = CategoryOfButton(button);
    const QStringList expected = ExpectedNames(document, category);
    QCOMPARE(ListTexts(*w.ListBox1), expected);
    QCOMPARE(w.statusText(), CountText(expected.size()));
    QVERIFY(w.ListBox1->selectedItems().isEmpty());
    for (int other = 0; other < 4; ++other)
        QCOMPARE(buttons[other]->isChecked(), other == button);
}

void WindowTest::listShowsNamesInTheNameCodePage() {
    Editor e;
    SceneDocument document = MakeScene(4, 1, 1, 1);
    // Every byte of the code page but NUL; a name with a NUL inside; a name without bytes.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string inner("ab\0cd\0", 6);
    auto rename = [&document](standobj& o, const std::string& name) {
        o.size += static_cast<uint32_t>(name.size()) - static_cast<uint32_t>(o.name.size());
        o.nameSize = static_cast<int32_t>(name.size() + 6);
        o.name = document.Keep(name);
    };
    rename(document.objects[0], all + std::string(1, '\0'));
    rename(document.objects[1], inner);
    rename(document.objects[2], std::string());
    FixRootSize(document);
    e.Open(e.WriteScene(document));
    QVERIFY(e.dialogs.errors.isEmpty());
    const QStringList texts = ListTexts(*e.w().ListBox1);
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts[0], QString::fromStdString(DecodeName(all)));
    QCOMPARE(texts[0].size(), 255);
    QCOMPARE(texts[1], QStringLiteral("ab"));
    QCOMPARE(texts[2], QString());
    QCOMPARE(texts, ExpectedNames(document, Category::kObjects));
}

void WindowTest::disabledButtonsDoNotReact() {
    Editor e;
    TForm1& w = e.w();
    QVERIFY(e.Show());
    ClickIndicator(w.RadioButton2);
    QVERIFY(!w.RadioButton2->isChecked());
    QCOMPARE(w.statusText(), kNoCount);
    // The program can still check a button while they are disabled.
    w.RadioButton3->setChecked(true);
    QCOMPARE(w.statusText(), CountText(0));
}

void WindowTest::search_data() {
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");  // the current row afterwards; -1: none, never moved
    QTest::newRow("exact") << 0 << "rock" << 4;
    QTest::newRow("other capitals") << 0 << "ROCK" << 4;
    QTest::newRow("Cyrillic, other capitals") << 0 << "ДОМ" << 2;
    QTest::newRow("duplicates: the first") << 0 << "HOUSE" << 0;
    QTest::newRow("first letters of a name") << 0 << "Tre" << -1;
    QTest::newRow("longer than a name") << 0 << "rocks" << -1;
    QTest::newRow("another category's name") << 0 << "bridge" << -1;
    QTest::newRow("a name of the shown category") << 1 << "дерево" << 1;
    QTest::newRow("empty text finds the empty name") << 0 << "" << 5;
    QTest::newRow("blank is no match") << 0 << " rock" << -1;
}

void WindowTest::search() {
    QFETCH(int, category);
    QFETCH(QString, text);
    QFETCH(int, expected);
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    QVERIFY(e.dialogs.errors.isEmpty());
    if (category == 1)
        w.RadioButton2->setChecked(true);
    QCOMPARE(w.ListBox1->currentRow(), -1);
    w.find->setText(QStringLiteral("x"));  // so that every text below is a change
    w.find->setText(text);
    QCOMPARE(w.ListBox1->currentRow(), expected);
    QVERIFY(w.ListBox1->selectedItems().isEmpty());
}

void WindowTest::searchNeverChangesTheSelection() {
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    w.ListBox1->item(1)->setSelected(true);
    w.ListBox1->item(3)->setSelected(true);
    w.find->setText(QStringLiteral("rock"));
    QCOMPARE(w.ListBox1->currentRow(), 4);
    w.find->setText(QStringLiteral("nothing"));
    QCOMPARE(w.ListBox1->currentRow(), 4);
    QList<int> selected;
    for (QListWidgetItem* item : w.ListBox1->selectedItems())
        selected.append(w.ListBox1->row(item));
    std::sort(selected.begin(), selected.end());
    QCOMPARE(selected, QList<int>({1, 3}));
}

void WindowTest::searchOfTheCurrentItemDoesNotScroll() {
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(300, 1, 1, 1)));
    QVERIFY(e.Show());
    const QString name = w.ListBox1->item(250)->text();
    // The first item of that name in any capitals, where the search lands.
    const int row = FirstMatch(ListTexts(*w.ListBox1), name);
    QVERIFY(row > 100);
    w.ListBox1->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    w.ListBox1->scrollToTop();
    const int top = w.ListBox1->verticalScrollBar()->value();
    w.find->setText(name.toUpper());
    QCOMPARE(w.ListBox1->currentRow(), row);
    QCOMPARE(w.ListBox1->verticalScrollBar()->value(), top);
}

void WindowTest::searchBringsTheFoundItemIntoView() {
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(300, 1, 1, 1)));
    QVERIFY(e.Show());
    const QStringList texts = ListTexts(*w.ListBox1);
    const int row = FirstMatch(texts, texts.last());
    QVERIFY(row > 100);
    QVERIFY(!w.ListBox1->viewport()->rect().contains(
        w.ListBox1->visualItemRect(w.ListBox1->item(row))));
    w.find->setText(texts[row]);
    QCOMPARE(w.ListBox1->currentRow(), row);
    QVERIFY(
        w.ListBox1->viewport()->rect().contains(w.ListBox1->visualItemRect(w.ListBox1->item(row))));
    QVERIFY(w.ListBox1->selectedItems().isEmpty());
}

void WindowTest::switchingCategoryDoesNotRepeatTheSearch() {
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    w.find->setText(QStringLiteral("bridge"));
    QCOMPARE(w.ListBox1->currentRow(), -1);
    w.RadioButton2->setChecked(true);
    QCOMPARE(w.find->text(), QStringLiteral("bridge"));
    QCOMPARE(w.ListBox1->currentRow(), -1);
    w.find->setText(QStringLiteral("BRIDGE"));
    QCOMPARE(w.ListBox1->currentRow(), 0);
}

void WindowTest::openCancelledFirstTime() {
    Editor e;
    TForm1& w = e.w();
    e.dialogs.Cancel();
    QSignalSpy progress(w.ProgressBar, &QProgressBar::valueChanged);
    w.scene2bin1Click(nullptr);
    QCOMPARE(e.dialogs.calls.size(), 1);
    QCOMPARE(e.dialogs.calls[0].dialog, QStringLiteral("sceneopen"));
    QVERIFY(e.dialogs.errors.isEmpty());
    QVERIFY(w.loadpanel->isHidden());
    QVERIFY(w.sceneopen->FileName.isEmpty());
    QCOMPARE(ListControlsEnabled(w), 0);
    QVERIFY(!w.scene().isOpen());
    QCOMPARE(progress.count(), 0);
    QCOMPARE(w.statusText(), kNoCount);
}

void WindowTest::openCancelledAfterAnOpenKeepsTheScene() {
    Editor e;
    TForm1& w = e.w();
    const SceneDocument first = MakeScene(SearchNames());
    const QString path = e.WriteScene(first);
    e.Open(path);
    QVERIFY(e.dialogs.errors.isEmpty());
    // Changes in memory and a different file on disk: a cancel must not read it again.
    SetDrawDistance(w.scene().document().sceneHeader, 42.0f);
    const SceneDocument changed = w.scene().document();
    WriteFile(path, SceneFileBytes(MakeScene(3, 1, 1, 1, 99)));
    w.RadioButton3->setChecked(true);
    e.dialogs.Cancel();
    w.scene2bin1Click(nullptr);
    QCOMPARE(e.dialogs.calls.last().proposed, path);
    QCOMPARE(w.sceneopen->FileName, path);
    QVERIFY(w.scene().document() == changed);
    QVERIFY(w.RadioButton3->isChecked());
    QCOMPARE(ListTexts(*w.ListBox1), ExpectedNames(first, Category::kInitScripts));
    QVERIFY(w.loadpanel->isHidden());
    QVERIFY(e.dialogs.errors.isEmpty());
}

void WindowTest::openFailureKeepsTheOldDocument_data() {
    QTest::addColumn<QString>("file");  // what to put at the chosen path; "-" for no file
    QTest::addColumn<QString>("error");
    QTest::newRow("no such file") << "-"
                                  << "File not found";
    QTest::newRow("shorter than its header") << "short"
                                             << "Read beyond end of file";
    QTest::newRow("cut inside its last record") << "cut"
                                                << "Read beyond end of file";
}

void WindowTest::openFailureKeepsTheOldDocument() {
    QFETCH(QString, file);
    QFETCH(QString, error);
    Editor e;
    TForm1& w = e.w();
    const SceneDocument first = MakeScene(SearchNames());
    const QString firstPath = e.WriteScene(first);
    e.Open(firstPath);
    QVERIFY(e.dialogs.errors.isEmpty());
    w.RadioButton2->setChecked(true);
    const SceneDocument held = w.scene().document();
    const QStringList listed = ListTexts(*w.ListBox1);
    const QString status = w.statusText();

    const QString badPath = e.folder.filePath(QStringLiteral("bad.bin"));
    const std::string good = SceneFileBytes(MakeScene(5, 2, 2, 2, 3));
    if (file == QStringLiteral("short"))
        WriteFile(badPath, good.substr(0, 40));
    if (file == QStringLiteral("cut"))
        WriteFile(badPath, good.substr(0, good.size() - 3));
    e.Open(badPath);

    QCOMPARE(e.dialogs.errors, QStringList({error}));
    QCOMPARE(e.dialogs.errorTitles, QStringList({"Velmoran"}));
    QVERIFY(!w.loadpanel->isHidden());  // left on the screen
    QVERIFY(w.scene().document() == held);
    QCOMPARE(w.scene().path(), ToFilePath(firstPath));
    QCOMPARE(ListTexts(*w.ListBox1), listed);
    QCOMPARE(w.statusText(), status);
    QVERIFY(w.RadioButton2->isChecked());
    QCOMPARE(ListControlsEnabled(w), 1);
    // The scene still saves into its own file.
    w.N3Click(nullptr);
    QCOMPARE(e.dialogs.errors.size(), 1);
    QCOMPARE(ReadFile(firstPath), SceneFileBytes(held));
}

void WindowTest::openFailureAtTheFirstOpen() {
    Editor e;
    TForm1& w = e.w();
    e.Open(e.folder.filePath(QStringLiteral("missing.bin")));
    QCOMPARE(e.dialogs.errors, QStringList({"File not found"}));
    QVERIFY(!w.loadpanel->isHidden());
    QCOMPARE(ListControlsEnabled(w), 0);
    QCOMPARE(w.ListBox1->count(), 0);
    QVERIFY(!w.RadioButton1->isChecked());
    QVERIFY(!w.scene().isOpen());
    // The dialog remembers the name, so the user can correct it.
    QCOMPARE(w.sceneopen->FileName, e.folder.filePath(QStringLiteral("missing.bin")));
}

void WindowTest::secondOpenReplacesTheFirst_data() {
    QTest::addColumn<int>("checkedBefore");
    QTest::newRow("Objects checked") << 0;
    QTest::newRow("Init Scripts checked") << 2;
}

void WindowTest::secondOpenReplacesTheFirst() {
    QFETCH(int, checkedBefore);
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(SearchNames()), QStringLiteral("first.bin")));
    QVERIFY(e.dialogs.errors.isEmpty());
    if (checkedBefore == 2)
        w.RadioButton3->setChecked(true);

    SceneNames names;
    names.objects = {"alpha", "beta"};
    names.definitions = {"gamma"};
    names.uvSection = false;  // the first scene had UV-scrolling records; this one has none
    const SceneDocument second = MakeScene(names, 11);
    const QString secondPath = e.WriteScene(second, QStringLiteral("second.bin"));
    e.Open(secondPath);
    QVERIFY(e.dialogs.errors.isEmpty());

    QVERIFY(w.scene().document() == ReadSceneFromBytes(SceneFileBytes(second)));
    QVERIFY(w.scene().document().uvScrollings.empty());
    QCOMPARE(w.scene().path(), ToFilePath(secondPath));
    QCOMPARE(ListTexts(*w.ListBox1), QStringList({"alpha", "beta"}));
    QCOMPARE(w.statusText(), CountText(2));
    QVERIFY(w.RadioButton1->isChecked());
    QVERIFY(!w.RadioButton3->isChecked());
    QVERIFY(w.loadpanel->isHidden());
    QCOMPARE(ListControlsEnabled(w), 1);
    QCOMPARE(w.sceneopen->FileName, secondPath);
}

void WindowTest::openProgressReaches100() {
    Editor e;
    TForm1& w = e.w();
    const QString path = e.WriteScene(MakeScene(SearchNames()));
    QSignalSpy progress(w.ProgressBar, &QProgressBar::valueChanged);
    e.Open(path);
    QVERIFY(e.dialogs.errors.isEmpty());
    QList<int> values;
    for (const QList<QVariant>& signal : progress)
        values.append(signal.at(0).toInt());
    QCOMPARE(values, QList<int>({25, 50, 75, 100}));
    QCOMPARE(w.ProgressBar->value(), 100);
    QVERIFY(w.loadpanel->isHidden());
    // A second open starts the bar from 0 again.
    progress.clear();
    e.Open(path);
    values.clear();
    for (const QList<QVariant>& signal : progress)
        values.append(signal.at(0).toInt());
    QCOMPARE(values, QList<int>({0, 25, 50, 75, 100}));
}

void WindowTest::openAtStartUp() {
    Editor e;
    TForm1& w = e.w();
    const SceneDocument document = MakeScene(SearchNames());
    const QString path = e.WriteScene(document);
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(e.folder.path()));
    w.OpenAtStart(QStringLiteral("scene2.bin"));
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(e.dialogs.errors.isEmpty());
    QVERIFY(e.dialogs.calls.isEmpty());
    QCOMPARE(ListTexts(*w.ListBox1), ExpectedNames(document, Category::kObjects));
    QVERIFY(w.RadioButton1->isChecked());
    QCOMPARE(ListControlsEnabled(w), 1);
    QCOMPARE(QFileInfo(w.sceneopen->FileName), QFileInfo(path));
    QVERIFY(QFileInfo(w.sceneopen->FileName).isAbsolute());

    // A path that names no file fails like a name chosen in the dialog.
    Editor other;
    other.w().OpenAtStart(other.folder.filePath(QStringLiteral("none.bin")));
    QCOMPARE(other.dialogs.errors, QStringList({"File not found"}));
    QVERIFY(!other.w().loadpanel->isHidden());
}

void WindowTest::saveWritesTheDocument() {
    Editor e;
    TForm1& w = e.w();
    const QString path = e.WriteScene(MakeScene(SearchNames()));
    e.Open(path);
    SetDrawDistance(w.scene().document().sceneHeader, 1234.5f);
    w.N3Click(nullptr);
    QVERIFY(e.dialogs.errors.isEmpty());
    QCOMPARE(w.statusText(), QStringLiteral("Save complete."));
    QCOMPARE(ListControlsEnabled(w), 1);
    QCOMPARE(ReadFile(path), SceneFileBytes(w.scene().document()));
    // The next refill puts the count back.
    w.RadioButton2->setChecked(true);
    QCOMPARE(w.statusText(), CountText(2));
}

void WindowTest::saveBeforeOpen() {
    Editor e;
    TForm1& w = e.w();
    w.N3Click(nullptr);
    QCOMPARE(e.dialogs.errors, QStringList({"I/O error 103"}));
    QCOMPARE(e.dialogs.errorTitles, QStringList({"Velmoran"}));
    QCOMPARE(w.statusText(), kNoCount);
    QCOMPARE(ListControlsEnabled(w), 0);
    QVERIFY(QDir(e.folder.path()).entryList(QDir::Files).isEmpty());
}

void WindowTest::failingSaveLeavesControlsDisabled() {
    FailingSaveEnv env;
    Editor e(&env);
    TForm1& w = e.w();
    const QString path = e.WriteScene(MakeScene(SearchNames()));
    const std::string original = ReadFile(path);
    e.Open(path);
    QVERIFY(e.dialogs.errors.isEmpty());
    SetDrawDistance(w.scene().document().sceneHeader, 7.0f);
    env.failSaves = true;
    w.N3Click(nullptr);
    QCOMPARE(e.dialogs.errors, QStringList({"File access denied"}));
    QCOMPARE(ListControlsEnabled(w), 0);
    QCOMPARE(w.statusText(), CountText(7));
    QCOMPARE(ReadFile(path), original);
    // The save can be run again once the cause is gone.
    env.failSaves = false;
    w.N3Click(nullptr);
    QCOMPARE(e.dialogs.errors.size(), 1);
    QCOMPARE(w.statusText(), QStringLiteral("Save complete."));
    QCOMPARE(ListControlsEnabled(w), 1);
    QCOMPARE(ReadFile(path), SceneFileBytes(w.scene().document()));
}

void WindowTest::bothPanelsOpenAtOnce() {
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    QVERIFY(e.Show());
    w.N6Click(nullptr);
    QCOMPARE(ListControlsEnabled(w), 0);
    w.N7Click(nullptr);
    QVERIFY(w.Panel1->isVisible());
    QVERIFY(w.Panel2->isVisible());
    // Panel1 lies over Panel2 where they overlap.
    const QPoint overlap(100, 230);
    QWidget* top = w.centralWidget()->childAt(overlap);
    QVERIFY(top == w.Panel1 || w.Panel1->isAncestorOf(top));
    QCOMPARE(ListControlsEnabled(w), 0);
    // Either panel's button enables the list controls although the other panel stays.
    w.Button2Click(nullptr);
    QVERIFY(w.Panel1->isHidden());
    QVERIFY(w.Panel2->isVisible());
    QCOMPARE(ListControlsEnabled(w), 1);
    QVERIFY(e.dialogs.errors.isEmpty());
}

void WindowTest::renamePanelCancelBeforeOpen() {
    Editor e;
    TForm1& w = e.w();
    w.N6Click(nullptr);
    QVERIFY(!w.Panel1->isHidden());
    w.renpref->setText(QStringLiteral("pre_"));
    QVERIFY(e.Show());
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    QVERIFY(w.Panel1->isHidden());
    QCOMPARE(ListControlsEnabled(w), 1);
    QCOMPARE(w.ListBox1->count(), 0);
    // The prefix is kept for the next use of the panel.
    w.N6Click(nullptr);
    QCOMPARE(w.renpref->text(), QStringLiteral("pre_"));
    QVERIFY(e.dialogs.errors.isEmpty());
}

void WindowTest::menuStaysEnabled() {
    Editor e;
    TForm1& w = e.w();
    auto allEnabled = [&] {
        for (QAction* a : {w.scene2bin1, w.N3, w.dnc1, w.dnc2, w.N6, w.N7}) {
            if (!a->isEnabled())
                return false;
        }
        return w.N1->isEnabled() && w.N2->isEnabled() && w.N4->isEnabled();
    };
    QVERIFY(allEnabled());
    e.Open(e.WriteScene(MakeScene(SearchNames())));
    w.N6Click(nullptr);
    QVERIFY(allEnabled());
    w.N7Click(nullptr);
    QVERIFY(allEnabled());
    w.N3Click(nullptr);
    QVERIFY(allEnabled());
    // A menu command chosen while a panel is shown runs as usual: here, through the menu.
    e.dialogs.Cancel();
    w.scene2bin1->trigger();
    QCOMPARE(e.dialogs.calls.size(), 2);
}

void WindowTest::localeChangeRereadsTheSeparator() {
    Editor e;
    TForm1& w = e.w();
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(&w, &change);
    QCOMPARE(w.decimalSeparator(), ',');
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::sendEvent(&w, &change);
    QCOMPARE(w.decimalSeparator(), '.');
    QLocale::setDefault(before);
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
