// The editor's record commands: export and import of exchange files, renaming, and the draw
// distance panel.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>

#include "editor_fixture.h"
#include "ops/draw_distance.h"
#include "platform/codepage.h"
#include "scene/scene_reader.h"

using namespace velmoran;
using namespace velmoran::apptest;

namespace {

QString CountText(qsizetype count) {
    return QStringLiteral("Объекты: ") + QString::number(count);
}

// The tests count on these sizes: five objects and three of each other kind, so row 3 lies past
// the end for init scripts. The repeated "house" gives two records the same list text, and the
// Cyrillic names go through the name code page.
SceneNames OpsNames() {
    SceneNames names;
    names.objects = {"house", "дом", "rock", "tree", "house"};
    names.definitions = {"bridge", "Дерево", "gate"};
    names.initScripts = {"start", "loop", "end"};
    names.uvScrollings = {"water", "lava", "sky"};
    return names;
}

// Turns the number from a data row, 0 to 3, into the button. The same number goes to
// CategoryOfButton, so the two must keep the same order; an index outside 0 to 3 is not checked.
QRadioButton* Button(TForm1& w, int index) {
    QRadioButton* buttons[] = {w.RadioButton1, w.RadioButton2, w.RadioButton3, w.RadioButton4};
    return buttons[index];
}

// Adds to the selection and clears nothing. Each row has to exist, because item() returns null for
// one past the end.
void Select(QListWidget* list, std::initializer_list<int> rows) {
    for (int row : rows)
        list->item(row)->setSelected(true);
}

}  // namespace

// Qt Test runs each private slot as a test, calls init before it, and takes the rows for a test
// from the slot of the same name ending in _data. Each test makes its own Editor, so no document,
// selection or dialog script carries over. Most of them call the window's handlers directly and
// then look at the document, the list and the logged dialogs.
class RecordOpsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void exportShowsOneDialogPerSelectedRecord_data();
    void exportShowsOneDialogPerSelectedRecord();
    void exportCancelSkipsThatRecord();
    void exportAlwaysAppendsDncAndReplaces();
    void exportWithNothingSelected();
    void exportSkipsPositionsBeyondTheCollection();
    void exportFailureEndsTheExport();

    void importWhileDefinitionsCheckedEndsOnObjects();
    void importSeveralFilesInTheirOrder();
    void importUnknownKindChangesNothing();
    void importCancelled();
    void importFailureKeepsEarlierFiles();

    void renameWithNothingSelected();
    void renameSelected_data();
    void renameSelected();
    void renameBeforeOpen();
    void renameSkipsPositionsBeyondTheCollection();

    void drawDistanceShown_data();
    void drawDistanceShown();
    void drawDistanceStored();
    void drawDistanceInvalidTextLeavesPanel2Up_data();
    void drawDistanceInvalidTextLeavesPanel2Up();
    void drawDistanceWithCommaSeparator();
    void errorOfAClickedButtonReachesTheErrorBox();
};

// The default locale belongs to the whole process. The comma test changes it, and a failing check
// there returns before its last line, so it is set back ahead of each test.
void RecordOpsTest::init() {
    QLocale::setDefault(QLocale::c());
}

void RecordOpsTest::exportShowsOneDialogPerSelectedRecord_data() {
    QTest::addColumn<int>("button");
    QTest::newRow("Objects") << 0;
    QTest::newRow("Definitions") << 1;
    QTest::newRow("Init Scripts") << 2;
    QTest::newRow("Other") << 3;
}

// Exports three selected records and checks that one save dialog comes up for each, in list order,
// proposing the record's name, and that each file holds exactly that record's chunk.
void RecordOpsTest::exportShowsOneDialogPerSelectedRecord() {
    QFETCH(int, button);
    Editor e;
    TForm1& w = e.w();
    const SceneDocument document = MakeScene(OpsNames());
    e.Open(e.WriteScene(document));
    // Opening the scene has logged a dialog of its own, which would spoil the counts below.
    e.dialogs.calls.clear();
    Button(w, button)->setChecked(true);
    const Category category = CategoryOfButton(button);
    // Row 4 for objects and row 2 for the other kinds, so 0, 1 and last are three different rows
    // in each case.
    const int last = w.ListBox1->count() - 1;
    Select(w.ListBox1, {last, 0, 1});  // selected in another order than the list's
    const QStringList chosen = {e.folder.filePath("a"), e.folder.filePath("b"),
                                e.folder.filePath("c")};
    for (const QString& path : chosen)
        e.dialogs.Answer({path});
    w.dnc2Click(nullptr);

    QVERIFY(e.dialogs.errors.isEmpty());
    QCOMPARE(e.dialogs.unanswered, 0);
    // Selected as last, 0, 1 but expected as 0, 1, last: the export follows the list, so the first
    // answer goes to row 0.
    const QList<int> positions = {0, 1, last};
    const QStringList names = ExpectedNames(document, category);
    QCOMPARE(e.dialogs.calls.size(), 3);
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(e.dialogs.calls[k].dialog, QStringLiteral("SaveDialog1"));
        QCOMPARE(e.dialogs.calls[k].proposed, names[positions[k]]);
        // The chosen paths have no extension; the export adds it.
        QCOMPARE(ReadFile(chosen[k] + ".dnc"),
                 ChunkBytes(document, category, static_cast<size_t>(positions[k])));
    }
    // Nothing else changes.
    QVERIFY(w.scene().document() == ReadSceneFromBytes(SceneFileBytes(document)));
    QCOMPARE(w.ListBox1->selectedItems().size(), 3);
    QVERIFY(Button(w, button)->isChecked());
}

void RecordOpsTest::exportCancelSkipsThatRecord() {
    Editor e;
    TForm1& w = e.w();
    const SceneDocument document = MakeScene(OpsNames());
    e.Open(e.WriteScene(document));
    e.dialogs.calls.clear();
    // A cancelled dialog must not write a file named after the record in the current folder.
    QTemporaryDir current;
    // The current folder is shared by the whole process, so it is remembered here and restored
    // before the checks. A failing check returns at once and would otherwise leave later tests in
    // a folder that has been deleted.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current.path()));
    // Rows 0, 2 and 3 meet the answers save, cancel, save, so the cancel falls on row 2, "rock",
    // and the third answer still goes to row 3.
    Select(w.ListBox1, {0, 2, 3});
    e.dialogs.Answer({e.folder.filePath("first")});
    e.dialogs.Cancel();
    e.dialogs.Answer({e.folder.filePath("third")});
    w.dnc2Click(nullptr);
    QVERIFY(QDir::setCurrent(before));

    QVERIFY(e.dialogs.errors.isEmpty());
    QCOMPARE(e.dialogs.calls.size(), 3);
    QCOMPARE(e.dialogs.calls[1].proposed, QStringLiteral("rock"));
    QCOMPARE(ReadFile(e.folder.filePath("first.dnc")), ChunkBytes(document, Category::kObjects, 0));
    QCOMPARE(ReadFile(e.folder.filePath("third.dnc")), ChunkBytes(document, Category::kObjects, 3));
    QVERIFY(QDir(current.path()).entryList(QDir::Files).isEmpty());
    // The scene file lies in the same folder, hence the filter; the cancelled record must have
    // left no third export.
    QCOMPARE(QDir(e.folder.path()).entryList({"*.dnc"}, QDir::Files).size(), 2);
}

// The extension is added even where the chosen name already ends in it: choosing x.dnc writes
// x.dnc.dnc, and nothing is created at x.dnc itself.
void RecordOpsTest::exportAlwaysAppendsDncAndReplaces() {
    Editor e;
    TForm1& w = e.w();
    const SceneDocument document = MakeScene(OpsNames());
    e.Open(e.WriteScene(document));
    e.dialogs.calls.clear();
    const QString path = e.folder.filePath("x.dnc");
    WriteFile(path + ".dnc", std::string(5000, 'z'));  // replaced without a question
    Select(w.ListBox1, {1});
    e.dialogs.Answer({path});
    w.dnc2Click(nullptr);
    QVERIFY(e.dialogs.errors.isEmpty());
    QCOMPARE(e.dialogs.calls[0].proposed, QStringLiteral("дом"));
    QVERIFY(!QFileInfo::exists(path));
    // Comparing the whole file also shows that none of the 5000 old bytes remain behind the new
    // chunk.
    QCOMPARE(ReadFile(path + ".dnc"), ChunkBytes(document, Category::kObjects, 1));
    // The dialog keeps the chosen name.
    QCOMPARE(w.SaveDialog1->FileName, path);
}

// Covers both ways of having nothing selected: no scene open, and a scene open with no row chosen.
// No answer is queued, as no dialog should come up.
void RecordOpsTest::exportWithNothingSelected() {
    Editor e;
    TForm1& w = e.w();
    w.dnc2Click(nullptr);  // an empty list
    e.Open(e.WriteScene(MakeScene(OpsNames())));
    e.dialogs.calls.clear();
    w.dnc2Click(nullptr);
    QVERIFY(e.dialogs.calls.isEmpty());
    QVERIFY(e.dialogs.errors.isEmpty());
}

void RecordOpsTest::exportSkipsPositionsBeyondTheCollection() {
    Editor e;
    TForm1& w = e.w();
    const SceneDocument document = MakeScene(OpsNames());
    e.Open(e.WriteScene(document));
    e.dialogs.calls.clear();
    w.RadioButton3->setChecked(true);  // three init scripts
    // Gives the list a fourth row while the collection has three records, so position 3 has
    // nothing behind it.
    w.ListBox1->addItem(QStringLiteral("not a record"));
    Select(w.ListBox1, {1, 3});
    e.dialogs.Answer({e.folder.filePath("loop")});
    w.dnc2Click(nullptr);
    QVERIFY(e.dialogs.errors.isEmpty());
    // Two rows are selected but only row 1 has a record: the other is passed over without a dialog
    // or an error.
    QCOMPARE(e.dialogs.calls.size(), 1);
    QCOMPARE(e.dialogs.calls[0].proposed, QStringLiteral("loop"));
    QCOMPARE(ReadFile(e.folder.filePath("loop.dnc")),
             ChunkBytes(document, Category::kInitScripts, 1));
}

void RecordOpsTest::exportFailureEndsTheExport() {
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(OpsNames())));
    e.dialogs.calls.clear();
    Select(w.ListBox1, {0, 1});
    // The parent folder does not exist, so the file cannot be created. The answer after it is one
    // that would work, so a missing b.dnc shows that the export stopped.
    e.dialogs.Answer({e.folder.filePath("no/such/folder/a")});
    e.dialogs.Answer({e.folder.filePath("b")});
    w.dnc2Click(nullptr);
    QCOMPARE(e.dialogs.errors.size(), 1);
    QCOMPARE(e.dialogs.errorTitles, QStringList({"Velmoran"}));
    // The second dialog never came up, so its answer is still queued.
    QCOMPARE(e.dialogs.calls.size(), 1);
    QVERIFY(!QFileInfo::exists(e.folder.filePath("b.dnc")));
}

// Imports one object while the definitions are listed. The object goes to the end of its own
// collection, and the window moves to Objects with its list and count brought up to date.
void RecordOpsTest::importWhileDefinitionsCheckedEndsOnObjects() {
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(OpsNames())));
    e.dialogs.calls.clear();
    const SceneDocument source = MakeScene(3, 1, 1, 1, 42);
    const QString file = e.folder.filePath("obj.dnc");
    // The three extra bytes stand after the end of the chunk. The import keeps them as part of the
    // object's tail, as the comparison of the tails shows.
    const std::string chunk = ChunkBytes(source, Category::kObjects, 2) + "xyz";
    WriteFile(file, chunk);
    w.RadioButton2->setChecked(true);
    // Both values are taken before the import, because `now` below refers to the live document and
    // shows only the state after it.
    const uint32_t rootSize = w.scene().document().sceneHeader.rootSize;
    const size_t objects = w.scene().document().objects.size();

    e.dialogs.Answer({file});
    w.dnc1Click(nullptr);

    QVERIFY(e.dialogs.errors.isEmpty());
    QCOMPARE(e.dialogs.calls.last().dialog, QStringLiteral("opendnc"));
    const SceneDocument& now = w.scene().document();
    QCOMPARE(now.objects.size(), objects + 1);
    QVERIFY(now.objects.back().name == source.objects[2].name);
    QCOMPARE(std::string(now.objects.back().tail), std::string(source.objects[2].tail) + "xyz");
    // The root size grows by the whole file, the three extra bytes included.
    QCOMPARE(now.sceneHeader.rootSize, rootSize + static_cast<uint32_t>(chunk.size()));
    QVERIFY(w.RadioButton1->isChecked());
    QVERIFY(!w.RadioButton2->isChecked());
    QCOMPARE(ListTexts(*w.ListBox1), ExpectedNames(now, Category::kObjects));
    QCOMPARE(w.statusText(), CountText(static_cast<qsizetype>(objects + 1)));
}

// One dialog can return several files. They are imported in the order given, and each goes to the
// collection its own chunk belongs to, so the kinds may be mixed.
void RecordOpsTest::importSeveralFilesInTheirOrder() {
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(OpsNames())));
    e.dialogs.calls.clear();
    const SceneDocument source = MakeScene(2, 2, 2, 2, 5);
    const QStringList files = {e.folder.filePath("1.dnc"), e.folder.filePath("2.dnc"),
                               e.folder.filePath("3.dnc")};
    // Record 1 goes into the first file and record 0 into the second, so that the order of the
    // files differs from the order in the source.
    WriteFile(files[0], ChunkBytes(source, Category::kOther, 1));
    WriteFile(files[1], ChunkBytes(source, Category::kOther, 0));
    WriteFile(files[2], ChunkBytes(source, Category::kInitScripts, 0));
    // A copy, not a reference, as the import changes the document it is compared with.
    const SceneDocument before = w.scene().document();
    e.dialogs.Answer(files);
    w.dnc1Click(nullptr);
    QVERIFY(e.dialogs.errors.isEmpty());
    const SceneDocument& now = w.scene().document();
    QCOMPARE(now.uvScrollings.size(), before.uvScrollings.size() + 2);
    // The first file's record comes last but one and the second file's last.
    QVERIFY(now.uvScrollings[now.uvScrollings.size() - 2] == source.uvScrollings[1]);
    QVERIFY(now.uvScrollings.back() == source.uvScrollings[0]);
    QVERIFY(now.initScripts.back() == source.initScripts[0]);
    QVERIFY(now.objects == before.objects);
    QVERIFY(w.RadioButton1->isChecked());
    // The list shows the objects again, although no object was imported.
    QCOMPARE(ListTexts(*w.ListBox1), ExpectedNames(now, Category::kObjects));
}

// A file of no known record kind is passed over without an error. The window does not move to
// Objects either, as it does after a real import, so the definitions stay listed.
void RecordOpsTest::importUnknownKindChangesNothing() {
    Editor e;
    TForm1& w = e.w();
    const QString scene = e.WriteScene(MakeScene(OpsNames()));
    e.Open(scene);
    e.dialogs.calls.clear();
    // Any button but the first will do: a jump to Objects would then show.
    w.RadioButton2->setChecked(true);
    const SceneDocument before = w.scene().document();
    const QStringList listed = ListTexts(*w.ListBox1);
    e.dialogs.Answer({scene});  // a scene file is no exchange file
    w.dnc1Click(nullptr);
    QVERIFY(e.dialogs.errors.isEmpty());
    QVERIFY(w.scene().document() == before);
    QVERIFY(w.RadioButton2->isChecked());
    QCOMPARE(ListTexts(*w.ListBox1), listed);
}

void RecordOpsTest::importCancelled() {
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(OpsNames())));
    e.dialogs.calls.clear();
    // Again a button other than the first, so that an unwanted switch to Objects would be noticed.
    w.RadioButton4->setChecked(true);
    const SceneDocument before = w.scene().document();
    e.dialogs.Cancel();
    w.dnc1Click(nullptr);
    QVERIFY(e.dialogs.errors.isEmpty());
    QVERIFY(w.scene().document() == before);
    QVERIFY(w.RadioButton4->isChecked());
    // After a cancel the dialog component holds no files.
    QVERIFY(w.opendnc->Files.isEmpty());
}

// Each file takes effect by itself: a failure in the second keeps the first file's record and
// leaves the third file untouched.
void RecordOpsTest::importFailureKeepsEarlierFiles() {
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(OpsNames())));
    e.dialogs.calls.clear();
    const SceneDocument source = MakeScene(2, 2, 2, 2, 5);
    const QStringList files = {e.folder.filePath("good.dnc"), e.folder.filePath("short.dnc"),
                               e.folder.filePath("later.dnc")};
    WriteFile(files[0], ChunkBytes(source, Category::kDefinitions, 0));
    // A single byte, so reading the chunk runs past the end of the file.
    WriteFile(files[1], std::string(1, '\x10'));
    WriteFile(files[2], ChunkBytes(source, Category::kDefinitions, 1));
    const size_t definitions = w.scene().document().definitions.size();
    w.RadioButton3->setChecked(true);
    e.dialogs.Answer(files);
    w.dnc1Click(nullptr);
    QCOMPARE(e.dialogs.errors, QStringList({"Read beyond end of file"}));
    // One more and not two: the later file is a good one, but the import ended before it.
    QCOMPARE(w.scene().document().definitions.size(), definitions + 1);
    QVERIFY(w.scene().document().definitions.back() == source.definitions[0]);
    // The first file was imported and shown before the failure.
    QVERIFY(w.RadioButton1->isChecked());
}

// Applying a rename without a selection changes no record, yet it still finishes as usual: the
// panel closes, the list controls come back and the window moves to Objects.
void RecordOpsTest::renameWithNothingSelected() {
    Editor e;
    TForm1& w = e.w();
    const SceneDocument document = MakeScene(OpsNames());
    e.Open(e.WriteScene(document));
    e.dialogs.calls.clear();
    w.RadioButton2->setChecked(true);
    const SceneDocument before = w.scene().document();
    w.N6Click(nullptr);
    // The list controls are off while the rename panel is up, so the selection cannot be changed
    // through them in the meantime.
    QCOMPARE(ListControlsEnabled(w), 0);
    w.renpref->setText(QStringLiteral("p_"));
    w.Button1Click(nullptr);
    QVERIFY(e.dialogs.errors.isEmpty());
    QVERIFY(w.scene().document() == before);
    QVERIFY(w.RadioButton1->isChecked());
    QCOMPARE(ListTexts(*w.ListBox1), ExpectedNames(document, Category::kObjects));
    QCOMPARE(w.statusText(), CountText(5));
    QVERIFY(w.Panel1->isHidden());
    QCOMPARE(ListControlsEnabled(w), 1);
    // The prefix stays in its field for the next rename.
    QCOMPARE(w.renpref->text(), QStringLiteral("p_"));
}

// The rows cover each category once with a different mix of prefix and postfix, both empty among
// them, where the names must come out as they were.
void RecordOpsTest::renameSelected_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("postfix");
    QTest::newRow("objects") << 0 << "p_"
                             << "_s";
    QTest::newRow("definitions, Cyrillic prefix") << 1 << "жк"
                                                  << "";
    QTest::newRow("init scripts, postfix only") << 2 << ""
                                                << ".v2";
    QTest::newRow("other, both empty") << 3 << ""
                                       << "";
    // The test encodes its expected prefix with EncodeName too, so this row holds whatever stands
    // in for a character that cannot be stored.
    QTest::newRow("a character outside the code page") << 0 << "€ü"
                                                       << "";
}

// Renames the first two records of a category and works out the expected names and root size
// separately, in stored bytes. Every record of the category is compared, so a change to an
// unselected one would be found.
void RecordOpsTest::renameSelected() {
    QFETCH(int, button);
    QFETCH(QString, prefix);
    QFETCH(QString, postfix);
    Editor e;
    TForm1& w = e.w();
    const SceneDocument document = MakeScene(OpsNames());
    e.Open(e.WriteScene(document));
    e.dialogs.calls.clear();
    Button(w, button)->setChecked(true);
    const Category category = CategoryOfButton(button);
    Select(w.ListBox1, {1, 0});
    w.N6Click(nullptr);
    w.renpref->setText(prefix);
    w.renpostf->setText(postfix);
    w.Button1Click(nullptr);
    QVERIFY(e.dialogs.errors.isEmpty());

    const SceneDocument& now = w.scene().document();
    // Names are held encoded and the sizes count those bytes, so the prefix and postfix are
    // encoded before they are joined or measured.
    const std::string pre = EncodeName(prefix.toStdString());
    const std::string post = EncodeName(postfix.toStdString());
    int64_t growth = 0;
    for (size_t i = 0; i < RecordCount(document, category); ++i) {
        const std::string old(RecordName(document, category, i));
        std::string expected = old;
        if (i < 2) {
            // The stored name ends in a NUL, which has to come off before the postfix goes on and
            // then be put back. "house" with "p_" and "_s" becomes "p_house_s": 6 stored bytes
            // grow to 10.
            expected = pre + old.substr(0, old.size() - 1) + post + std::string(1, '\0');
            growth += static_cast<int64_t>(expected.size()) - static_cast<int64_t>(old.size());
        }
        QCOMPARE(RecordName(now, category, i), expected);
    }
    // In the first row both names grow by 4 bytes, so the root size must be 8 greater. The sums
    // are signed and 64 bits wide, so a shrinking name would show as a plain negative number.
    QCOMPARE(static_cast<int64_t>(now.sceneHeader.rootSize),
             static_cast<int64_t>(document.sceneHeader.rootSize) + growth);
    QVERIFY(w.RadioButton1->isChecked());
    // The list shows objects afterwards even when another category was renamed.
    QCOMPARE(ListTexts(*w.ListBox1), ExpectedNames(now, Category::kObjects));
    QVERIFY(w.ListBox1->selectedItems().isEmpty());
    QVERIFY(w.Panel1->isHidden());
    QCOMPARE(ListControlsEnabled(w), 1);
}

// With no scene open the rename runs on an empty document: no error, a count of zero, and the
// controls usable again afterwards.
void RecordOpsTest::renameBeforeOpen() {
    Editor e;
    TForm1& w = e.w();
    w.N6Click(nullptr);
    w.renpref->setText(QStringLiteral("x"));
    w.Button1Click(nullptr);
    QVERIFY(e.dialogs.errors.isEmpty());
    QCOMPARE(w.ListBox1->count(), 0);
    QCOMPARE(w.statusText(), CountText(0));
    QVERIFY(w.RadioButton1->isChecked());
    QCOMPARE(ListControlsEnabled(w), 1);
    QVERIFY(w.scene().document().objects.empty());
}

void RecordOpsTest::renameSkipsPositionsBeyondTheCollection() {
    Editor e;
    TForm1& w = e.w();
    const SceneDocument document = MakeScene(OpsNames());
    e.Open(e.WriteScene(document));
    e.dialogs.calls.clear();
    w.RadioButton3->setChecked(true);  // three init scripts
    w.ListBox1->addItem(QStringLiteral("not a record"));
    // Only the added row is selected, so there is no record to rename.
    Select(w.ListBox1, {3});
    w.N6Click(nullptr);
    w.renpref->setText(QStringLiteral("p"));
    w.Button1Click(nullptr);
    QVERIFY(e.dialogs.errors.isEmpty());
    // Compared with the scene written out and read back, the same way the window got its document,
    // and not with the generated one.
    QVERIFY(w.scene().document() == ReadSceneFromBytes(SceneFileBytes(document)));
}

// The value is held as a float but shown with up to 15 significant digits, so 0.1f appears as the
// number it really holds, 0.100000001490116. Negative zero loses its sign, and large values use an
// exponent without a plus.
void RecordOpsTest::drawDistanceShown_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("500") << 500.0f << "500";
    QTest::newRow("0.1") << 0.1f << "0.100000001490116";
    QTest::newRow("negative zero") << -0.0f << "0";
    QTest::newRow("1e20") << 1e20f << "1.00000002004088E20";
}

void RecordOpsTest::drawDistanceShown() {
    QFETCH(float, value);
    QFETCH(QString, text);
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(OpsNames())));
    e.dialogs.calls.clear();
    // Set in the document directly, so that the test covers the display alone and not the parsing
    // of typed text.
    SetDrawDistance(w.scene().document().sceneHeader, value);
    // Left-over text in the field, which opening the panel has to replace with the stored value.
    w.Edit1->setText(QStringLiteral("typed"));
    w.N7Click(nullptr);
    QVERIFY(e.dialogs.errors.isEmpty());
    QVERIFY(!w.Panel2->isHidden());
    QCOMPARE(ListControlsEnabled(w), 0);
    QCOMPARE(w.Edit1->text(), text);
}

// Follows one value from the typed text through the header to the saved file.
void RecordOpsTest::drawDistanceStored() {
    Editor e;
    TForm1& w = e.w();
    // Before any open the header is all zero.
    w.N7Click(nullptr);
    QCOMPARE(w.Edit1->text(), QStringLiteral("0"));
    const QString path = e.WriteScene(MakeScene(OpsNames()));
    e.Open(path);
    e.dialogs.calls.clear();
    w.N7Click(nullptr);
    // Spaces around the number and an exponent are both accepted: 12.5e1 is stored as 125.
    w.Edit1->setText(QStringLiteral("  12.5e1 "));
    w.Button3Click(nullptr);
    QVERIFY(e.dialogs.errors.isEmpty());
    QCOMPARE(DrawDistance(w.scene().document().sceneHeader), 125.0f);
    QVERIFY(w.Panel2->isHidden());
    QCOMPARE(ListControlsEnabled(w), 1);
    // It reaches the file with the next save.
    w.N3Click(nullptr);
    QCOMPARE(ReadFile(path), SceneFileBytes(w.scene().document()));
}

// Each row pairs a text with the exact message expected. The message quotes the text as typed,
// with its spaces.
void RecordOpsTest::drawDistanceInvalidTextLeavesPanel2Up_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("not a number") << " abc "
                                  << "' abc ' is not a valid floating point value";
    QTest::newRow("comma where the separator is a point")
        << "12,5"
        << "'12,5' is not a valid floating point value";
    QTest::newRow("empty") << ""
                           << "'' is not a valid floating point value";
    QTest::newRow("Cyrillic text") << "пять"
                                   << "'пять' is not a valid floating point value";
    // This one is a valid number, but it lies above the largest float, about 3.4e38, so it gets a
    // different message.
    QTest::newRow("too large") << "1e39"
                               << "Floating point overflow";
}

// After a rejected text the panel stays up with that text still in it, the list controls stay off
// and the stored distance is unchanged, so the user can correct it and go on.
void RecordOpsTest::drawDistanceInvalidTextLeavesPanel2Up() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(OpsNames())));
    e.dialogs.calls.clear();
    const float before = DrawDistance(w.scene().document().sceneHeader);
    w.N7Click(nullptr);
    w.Edit1->setText(text);
    w.Button3Click(nullptr);
    QCOMPARE(e.dialogs.errors, QStringList({error}));
    QCOMPARE(e.dialogs.errorTitles, QStringList({"Velmoran"}));
    QVERIFY(!w.Panel2->isHidden());
    QCOMPARE(ListControlsEnabled(w), 0);
    QCOMPARE(w.Edit1->text(), text);
    QCOMPARE(DrawDistance(w.scene().document().sceneHeader), before);
    // Corrected, "Ok" again stores it.
    w.Edit1->setText(QStringLiteral("7"));
    w.Button3Click(nullptr);
    // Still the one error from before: the second try added none.
    QCOMPARE(e.dialogs.errors.size(), 1);
    QCOMPARE(DrawDistance(w.scene().document().sceneHeader), 7.0f);
    QVERIFY(w.Panel2->isHidden());
    QCOMPARE(ListControlsEnabled(w), 1);
}

// In a locale with a decimal comma, both the shown value and the accepted text use the comma, and
// a point is rejected.
void RecordOpsTest::drawDistanceWithCommaSeparator() {
    Editor e;
    TForm1& w = e.w();
    e.Open(e.WriteScene(MakeScene(OpsNames())));
    e.dialogs.calls.clear();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QEvent change(QEvent::LocaleChange);
    // The window exists already when the locale changes, so it has to be told. sendEvent delivers
    // the event before it returns, so the next step already sees the new separator.
    QApplication::sendEvent(&w, &change);
    // 250.75 is exact in binary, so no rounding shows in the text.
    SetDrawDistance(w.scene().document().sceneHeader, -250.75f);
    w.N7Click(nullptr);
    QCOMPARE(w.Edit1->text(), QStringLiteral("-250,75"));
    w.Edit1->setText(QStringLiteral("12,5"));
    w.Button3Click(nullptr);
    QVERIFY(e.dialogs.errors.isEmpty());
    QCOMPARE(DrawDistance(w.scene().document().sceneHeader), 12.5f);
    // The successful "Ok" closed the panel, so it is opened again for the rejected text.
    w.N7Click(nullptr);
    w.Edit1->setText(QStringLiteral("12.5"));
    w.Button3Click(nullptr);
    QCOMPARE(e.dialogs.errors, QStringList({"'12.5' is not a valid floating point value"}));
    // Reached only when all the checks above pass; init covers the other case.
    QLocale::setDefault(QLocale::c());
}

// The other tests call the handlers themselves. Here the menu action and real mouse clicks run
// them through Qt, which does not support exceptions passing through its event delivery, so the
// error has to be turned into a box before it gets there.
void RecordOpsTest::errorOfAClickedButtonReachesTheErrorBox() {
    Editor e;
    TForm1& w = e.w();
    // The window must be on the screen for the clicks to reach it and for isVisible to hold below.
    QVERIFY(e.Show());
    w.N7->trigger();
    QVERIFY(w.Panel2->isVisible());
    w.Edit1->setText(QStringLiteral("x"));
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    QCOMPARE(e.dialogs.errors, QStringList({"'x' is not a valid floating point value"}));
    // The program goes on with the next event.
    w.Edit1->setText(QStringLiteral("3"));
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    // The second click ran normally and added no error, so the first failure left the window
    // working.
    QCOMPARE(e.dialogs.errors.size(), 1);
    QVERIFY(w.Panel2->isHidden());
    QCOMPARE(DrawDistance(w.scene().document().sceneHeader), 3.0f);
}

// Supplies main with a QApplication, which the widgets need. The include after it brings in moc's
// output for the class above, as Q_OBJECT is used in a source file here.
QTEST_MAIN(RecordOpsTest)
#include "record_ops_test.moc"
