#include "app/unit1.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <vector>

#include "ops/draw_distance.h"
#include "ops/exchange.h"
#include "ops/rename.h"
#include "platform/codepage.h"
#include "platform/error.h"

namespace velmoran {

TForm1* Form1 = nullptr;

namespace {

const QString kTitle = QStringLiteral("Velmoran");
const QString kCountText = QStringLiteral("Объекты: ");

}  // namespace

bool IsMonospace(const QFont& font) {
    // Font databases do not always mark monospace fonts as such; the advances tell.
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QLatin1Char('i'));
    return width == metrics.horizontalAdvance(QLatin1Char('W')) &&
           width == metrics.horizontalAdvance(QChar(0x0416));  // Cyrillic capital Zhe
}

namespace {

// "Lucida Console" at `pixels` pixels; where that family is missing, the platform's
// monospace font (found by the style hint) takes its place, never a proportional one.
QFont LucidaConsole(int pixels) {
    QFont font(QStringLiteral("Lucida Console"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(pixels);
    if (!IsMonospace(font)) {
        const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        font.setFamilies({QStringLiteral("Lucida Console"), fixed});
    }
    return font;
}

// The plain raised frame of a panel, filled so that it covers the list below it.
QFrame* NewPanel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setAutoFillBackground(true);
    panel->hide();
    return panel;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, const QRect& geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    edit->setMaxLength(std::numeric_limits<int>::max());  // no limit on the text's length
    return edit;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QRect& geometry,
                       const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    // Neither a default nor a cancel button: Enter and Escape press nothing.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QRadioButton* NewRadioButton(QWidget* parent, const char* name, const QRect& geometry,
                             const QString& text) {
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

QAction* NewAction(QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// The list shows names as UTF-16 text; the name code page is single-byte, so a table of its
// 256 characters, made once from DecodeName, turns each byte into its character.
const std::array<char16_t, 256>& NameCharacters() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> characters{};
        for (int byte = 1; byte < 256; ++byte) {
            std::string one(1, static_cast<char>(byte));
            QString text = QString::fromStdString(DecodeName(one));
            characters[static_cast<size_t>(byte)] = text.isEmpty() ? u'\uFFFD' : text[0].unicode();
        }
        return characters;
    }();
    return table;
}

// Selected list positions, in ascending order.
std::vector<int> SelectedPositions(const QListWidget& list) {
    std::vector<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedIndexes()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Refills the list from the collection of `category` and sets the count text. When the list
// cannot take another item, the names appended so far stay and the count text keeps its
// previous value.
void RefillList(Category category) {
    QListWidget* list = Form1->ListBox1;
    const SceneDocument& document = Form1->scene().document();
    list->clear();
    const size_t count = RecordCount(document, category);
    constexpr size_t kBatch = 65536;
    QStringList names;
    try {
        for (size_t first = 0; first < count; first += kBatch) {
            const size_t last = std::min(count, first + kBatch);
            names.clear();
            names.reserve(static_cast<qsizetype>(last - first));
            for (size_t i = first; i < last; ++i) {
                names.append(NameToText(RecordName(document, category, i)));
            }
            list->addItems(names);
        }
    } catch (const std::bad_alloc&) {
        throw Error("Unable to insert a line");
    }
    Form1->setStatusText(kCountText + QString::number(list->count()));
}

}  // namespace

QString NameToText(const Bytes& name) {
    const std::string_view text = NameText(name);
    const auto& characters = NameCharacters();
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* out = result.data();
    for (char byte : text) {
        *out++ = QChar(characters[static_cast<unsigned char>(byte)]);
    }
    return result;
}

std::string ToFilePath(const QString& path) {
#ifdef _WIN32
    return path.toStdString();  // the Windows file layer takes UTF-8
#else
    return QFile::encodeName(path).toStdString();
#endif
}

Category CategoryOfButton(int index) {
    static constexpr std::array<Category, 4> kCategories = {
        Category::kObjects, Category::kDefinitions, Category::kInitScripts, Category::kOther};
    return kCategories.at(static_cast<size_t>(index));
}

namespace {

// `find`, `ListBox1` and the four category buttons, in that order, and nothing else.
void SetListControlsEnabled(bool enabled) {
    Form1->find->setEnabled(enabled);
    Form1->ListBox1->setEnabled(enabled);
    Form1->RadioButton1->setEnabled(enabled);
    Form1->RadioButton2->setEnabled(enabled);
    Form1->RadioButton3->setEnabled(enabled);
    Form1->RadioButton4->setEnabled(enabled);
}

}  // namespace

void DisableControls() {
    SetListControlsEnabled(false);
}

void EnableControls() {
    SetListControlsEnabled(true);
}

void ShowObjects() {
    RefillList(Category::kObjects);
}

TForm1::TForm1(Dialogs* dialogs, Env* env, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), env_(env), scene_(std::make_unique<Scene>(env)) {
    Form1 = this;
    CreateComponents();
    ReadDecimalSeparator();
    FormCreate(this);
}

TForm1::~TForm1() {
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::CreateComponents() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kTitle);
    // Single fixed border; system menu, minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPixelSize(11);
    setFont(windowFont);

    // The client area below the menu: 289 x 624 at 96 dpi.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(289, 624);
    setCentralWidget(client);

    const QFont lucida11 = LucidaConsole(11);
    const QFont lucida13 = LucidaConsole(13);

    // Controls in creation order: a later one lies above an earlier one.
    Label2 =
        NewLabel(client, "Label2", QRect(120, 592, 161, 11), QStringLiteral("Velmoran (Drelk)"));
    Label2->setFont(lucida11);
    Label2->adjustSize();

    ListBox1 = new QListWidget(client);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(8, 32, 273, 505);
    ListBox1->setFont(lucida13);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setSortingEnabled(false);
    ListBox1->setUniformItemSizes(true);

    RadioButton1 = NewRadioButton(client, "RadioButton1", QRect(8, 544, 81, 17), "Objects");
    RadioButton2 = NewRadioButton(client, "RadioButton2", QRect(80, 544, 113, 17), "Definitions");
    RadioButton3 = NewRadioButton(client, "RadioButton3", QRect(176, 544, 105, 17), "Init Scripts");
    RadioButton4 = NewRadioButton(client, "RadioButton4", QRect(8, 568, 57, 17), "Other");
    categories_ = new QButtonGroup(this);
    categories_->setExclusive(true);
    for (QRadioButton* button : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        button->setFont(lucida11);
        categories_->addButton(button);
    }

    StatusBar = new QStatusBar(client);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setGeometry(0, 605, 289, 19);
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFont(QApplication::font("QStatusBar"));
    statusPanel_ = new QLabel(QStringLiteral("Объекты:"), StatusBar);
    statusPanel_->setObjectName(QStringLiteral("StatusPanel0"));
    statusPanel_->setFixedWidth(200);
    StatusBar->addWidget(statusPanel_);

    loadpanel = NewPanel(client, "loadpanel", QRect(16, 240, 257, 57));
    Label1 = NewLabel(loadpanel, "Label1", QRect(8, 16, 88, 13), QStringLiteral("Загрузка..."));
    Label1->setFont(lucida13);
    ProgressBar = new QProgressBar(loadpanel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(8, 32, 233, 9);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);

    find = NewEdit(client, "find", QRect(8, 4, 273, 21));
    find->setFont(lucida13);

    Panel2 = NewPanel(client, "Panel2", QRect(24, 160, 233, 105));
    Label5 =
        NewLabel(Panel2, "Label5", QRect(16, 16, 168, 13), QStringLiteral("Дальность прорисовки:"));
    Label5->setFont(lucida13);
    Edit1 = NewEdit(Panel2, "Edit1", QRect(16, 40, 201, 21));
    Edit1->setFont(lucida13);
    Edit1->setText(QStringLiteral("0"));
    Button3 = NewButton(Panel2, "Button3", QRect(48, 72, 129, 17), QStringLiteral("Ok"));
    Button3->setFont(lucida11);

    Panel1 = NewPanel(client, "Panel1", QRect(56, 216, 169, 185));
    Panel1->setFont(lucida11);  // for all its controls
    Label3 = NewLabel(Panel1, "Label3", QRect(24, 16, 49, 11), QStringLiteral("Префикс"));
    Label4 = NewLabel(Panel1, "Label4", QRect(24, 64, 56, 11), QStringLiteral("Постфикс"));
    renpref = NewEdit(Panel1, "renpref", QRect(24, 32, 121, 19));
    renpostf = NewEdit(Panel1, "renpostf", QRect(24, 80, 121, 19));
    Button1 =
        NewButton(Panel1, "Button1", QRect(24, 120, 121, 17), QStringLiteral("Переименовать"));
    Button2 = NewButton(Panel1, "Button2", QRect(24, 144, 121, 17), QStringLiteral("Отмена"));

    // Tab order: the list, the four buttons, the search box, then the panels' controls.
    QWidget::setTabOrder(ListBox1, RadioButton1);
    QWidget::setTabOrder(RadioButton1, RadioButton2);
    QWidget::setTabOrder(RadioButton2, RadioButton3);
    QWidget::setTabOrder(RadioButton3, RadioButton4);
    QWidget::setTabOrder(RadioButton4, find);
    QWidget::setTabOrder(find, Edit1);
    QWidget::setTabOrder(Edit1, Button3);
    QWidget::setTabOrder(Button3, renpref);
    QWidget::setTabOrder(renpref, renpostf);
    QWidget::setTabOrder(renpostf, Button1);
    QWidget::setTabOrder(Button1, Button2);

    // The menu: no shortcuts, no check marks, no pictures; every item always enabled.
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setNativeMenuBar(false);
    setMenuBar(MainMenu1);
    N1 = MainMenu1->addMenu(QStringLiteral("Файл"));
    N1->setObjectName(QStringLiteral("N1"));
    scene2bin1 = NewAction(N1, "scene2bin1", QStringLiteral("Открыть scene2.bin"));
    N3 = NewAction(N1, "N3", QStringLiteral("Сохранить изменения"));
    N2 = MainMenu1->addMenu(QStringLiteral("Функции"));
    N2->setObjectName(QStringLiteral("N2"));
    dnc1 = NewAction(N2, "dnc1", QStringLiteral("Импорт dnc"));
    dnc2 = NewAction(N2, "dnc2", QStringLiteral("Экспорт dnc"));
    N5 = N2->addSeparator();
    N5->setObjectName(QStringLiteral("N5"));
    N6 = NewAction(N2, "N6", QStringLiteral("Переименовать"));
    N4 = MainMenu1->addMenu(QStringLiteral("Параметры сцены..."));
    N4->setObjectName(QStringLiteral("N4"));
    N7 = NewAction(N4, "N7", QStringLiteral("Дальность прорисовки"));

    sceneopen =
        new FileDialog(QStringLiteral("sceneopen"), FileDialog::Kind::kOpen,
                       QStringLiteral("scene2.bin"), QStringLiteral("*.bin"), dialogs_, this);
    opendnc = new FileDialog(QStringLiteral("opendnc"), FileDialog::Kind::kOpenMany,
                             QStringLiteral("dnc files"), QStringLiteral("*.dnc"), dialogs_, this);
    SaveDialog1 =
        new FileDialog(QStringLiteral("SaveDialog1"), FileDialog::Kind::kSave,
                       QStringLiteral("dnc file"), QStringLiteral("*.dnc"), dialogs_, this);

    // Events. A category handler runs only when its button goes from unchecked to checked.
    connect(RadioButton1, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton1Click(RadioButton1);
    });
    connect(RadioButton2, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton2Click(RadioButton2);
    });
    connect(RadioButton3, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton3Click(RadioButton3);
    });
    connect(RadioButton4, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton4Click(RadioButton4);
    });
    connect(find, &QLineEdit::textChanged, this, [this] { findChange(find); });
    connect(scene2bin1, &QAction::triggered, this, [this] { scene2bin1Click(scene2bin1); });
    connect(N3, &QAction::triggered, this, [this] { N3Click(N3); });
    connect(dnc1, &QAction::triggered, this, [this] { dnc1Click(dnc1); });
    connect(dnc2, &QAction::triggered, this, [this] { dnc2Click(dnc2); });
    connect(N6, &QAction::triggered, this, [this] { N6Click(N6); });
    connect(N7, &QAction::triggered, this, [this] { N7Click(N7); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });

    // Fixed size: the menu bar above a client area of exactly 289 x 624.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    move(432, 200);
}

QString TForm1::statusText() const {
    return statusPanel_->text();
}

void TForm1::setStatusText(const QString& text) {
    statusPanel_->setText(text);
}

template <typename Body>
void TForm1::Handle(Body&& body) {
    if (handling_) {
        try {
            body();
        } catch (...) {
            if (!pending_)
                pending_ = std::current_exception();
        }
        return;
    }
    handling_ = true;
    QString message;
    bool failed = false;
    try {
        body();
    } catch (const std::bad_alloc&) {
        failed = true;
        message = QString::fromLatin1(kOutOfMemory);
    } catch (const std::exception& error) {
        failed = true;
        message = QString::fromUtf8(error.what());
    }
    handling_ = false;
    pending_ = nullptr;
    if (failed)
        dialogs_->ShowError(this, kTitle, message);
}

void TForm1::CheckCategory(QRadioButton* button) {
    button->setChecked(true);
    if (pending_) {
        std::exception_ptr error = pending_;
        pending_ = nullptr;
        std::rethrow_exception(error);
    }
}

void TForm1::FormCreate(QObject*) {
    Handle([] { DisableControls(); });
}

void TForm1::RadioButton1Click(QObject*) {
    Handle([] { RefillList(Category::kObjects); });
}

void TForm1::RadioButton2Click(QObject*) {
    Handle([] { RefillList(Category::kDefinitions); });
}

void TForm1::RadioButton3Click(QObject*) {
    Handle([] { RefillList(Category::kInitScripts); });
}

void TForm1::RadioButton4Click(QObject*) {
    Handle([] { RefillList(Category::kOther); });
}

void TForm1::findChange(QObject*) {
    Handle([this] {
        const QString text = find->text();
        const int count = ListBox1->count();
        int found = -1;
        for (int row = 0; row < count; ++row) {
            if (ListBox1->item(row)->text().compare(text, Qt::CaseInsensitive) == 0) {
                found = row;
                break;
            }
        }
        // The current item moves and comes into view; the selection stays as it is.
        if (found < 0 || found == ListBox1->currentRow())
            return;
        ListBox1->setCurrentRow(found, QItemSelectionModel::NoUpdate);
        ListBox1->scrollToItem(ListBox1->item(found), QAbstractItemView::EnsureVisible);
    });
}

void TForm1::OpenScene(const QString& path) {
    loadpanel->show();
    loadpanel->repaint();
    ProgressBar->setValue(0);
    scene_->Open(ToFilePath(path), [this](int percent) {
        ProgressBar->setValue(percent);
        ProgressBar->repaint();
    });
    // The list shows exactly the new object names, and Objects is checked.
    if (RadioButton1->isChecked()) {
        ShowObjects();
    } else {
        CheckCategory(RadioButton1);
    }
    loadpanel->hide();
    EnableControls();
}

void TForm1::scene2bin1Click(QObject*) {
    Handle([this] {
        // A cancelled dialog does nothing, also when it still holds an earlier scene's name.
        if (!sceneopen->Execute(this))
            return;
        if (sceneopen->FileName.isEmpty())
            return;
        OpenScene(sceneopen->FileName);
    });
}

void TForm1::OpenAtStart(const QString& path) {
    Handle([this, &path] {
        sceneopen->FileName = QFileInfo(path).absoluteFilePath();
        OpenScene(sceneopen->FileName);
    });
}

void TForm1::N3Click(QObject*) {
    Handle([this] {
        DisableControls();
        scene_->Save();
        setStatusText(QStringLiteral("Save complete."));
        EnableControls();
    });
}

void TForm1::dnc1Click(QObject*) {
    Handle([this] {
        if (!opendnc->Execute(this))
            return;
        for (const QString& path : QStringList(opendnc->Files)) {
            if (ImportDncFile(*env_, ToFilePath(path), scene_->document())) {
                ShowObjects();
                CheckCategory(RadioButton1);
            }
        }
    });
}

void TForm1::dnc2Click(QObject*) {
    Handle([this] {
        if (ListBox1->count() == 0)
            return;
        const std::array<QRadioButton*, 4> buttons = {RadioButton1, RadioButton2, RadioButton3,
                                                      RadioButton4};
        for (int position : SelectedPositions(*ListBox1)) {
            for (int b = 0; b < 4; ++b) {
                if (!buttons[static_cast<size_t>(b)]->isChecked())
                    continue;
                const Category category = CategoryOfButton(b);
                const SceneDocument& document = scene_->document();
                const auto index = static_cast<size_t>(position);
                // A position the checked category does not have is never read.
                if (index >= RecordCount(document, category))
                    continue;
                SaveDialog1->FileName = NameToText(RecordName(document, category, index));
                // A cancelled dialog passes over this record.
                if (!SaveDialog1->Execute(this))
                    continue;
                const QString path = SaveDialog1->FileName + QStringLiteral(".dnc");
                ExportRecord(*env_, ToFilePath(path), document, category, index);
            }
        }
    });
}

void TForm1::N6Click(QObject*) {
    Handle([this] {
        DisableControls();
        Panel1->show();
    });
}

void TForm1::Button1Click(QObject*) {
    Handle([this] {
        const std::array<QRadioButton*, 4> buttons = {RadioButton1, RadioButton2, RadioButton3,
                                                      RadioButton4};
        for (int position : SelectedPositions(*ListBox1)) {
            for (int b = 0; b < 4; ++b) {
                if (!buttons[static_cast<size_t>(b)]->isChecked())
                    continue;
                const Category category = CategoryOfButton(b);
                const auto index = static_cast<size_t>(position);
                if (index >= RecordCount(scene_->document(), category))
                    continue;
                // The texts are read again for every record.
                const std::string prefix = EncodeName(renpref->text().toStdString());
                const std::string postfix = EncodeName(renpostf->text().toStdString());
                RenameRecord(scene_->document(), category, index, prefix, postfix);
            }
        }
        ShowObjects();
        CheckCategory(RadioButton1);
        Panel1->hide();
        EnableControls();
    });
}

void TForm1::Button2Click(QObject*) {
    Handle([this] {
        Panel1->hide();
        EnableControls();
    });
}

void TForm1::N7Click(QObject*) {
    Handle([this] {
        DisableControls();
        Panel2->show();
        const float value = DrawDistance(scene_->document().sceneHeader);
        Edit1->setText(QString::fromStdString(FormatDrawDistance(value, decimalSeparator_)));
    });
}

void TForm1::Button3Click(QObject*) {
    Handle([this] {
        const float value = ParseDrawDistance(Edit1->text().toStdString(), decimalSeparator_);
        SetDrawDistance(scene_->document().sceneHeader, value);
        Panel2->hide();
        EnableControls();
    });
}

void TForm1::ReadDecimalSeparator() {
    // The locale's separator when it is one character the conversions can take, else ".".
    const QString point = QLocale().decimalPoint();
    decimalSeparator_ = point.size() == 1 && point[0].unicode() < 0x80
                            ? static_cast<char>(point[0].unicode())
                            : '.';
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        ReadDecimalSeparator();
    QMainWindow::changeEvent(event);
}

}  // namespace velmoran
