#include "app/unit1.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace velmoran {

TForm1* Form1 = nullptr;

// The list's rows as the editor gives them; the count changes only through Reset, so that
// the view always hears of it.
class NameListModel final : public QAbstractListModel {
  public:
    NameListModel(const Editor* editor, QObject* parent)
        : QAbstractListModel(parent), editor_(editor) {}

    void Reset(size_t rows) {
        beginResetModel();
        rows_ = static_cast<int>(std::min<size_t>(rows, std::numeric_limits<int>::max()));
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : rows_;
    }

    // The view asks for every row's index while it lays the list out: answered without the
    // base class's round of virtual calls.
    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override {
        if (row < 0 || row >= rows_ || column != 0 || parent.isValid())
            return {};
        return createIndex(row, column);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return QString::fromStdString(editor_->RowText(static_cast<size_t>(index.row())));
    }

  private:
    const Editor* editor_;
    int rows_ = 0;
};

namespace {

// Marks the current row with a frame also while the list has no keyboard focus, so that a
// row found by the search is seen.
class CaretMarkDelegate final : public QStyledItemDelegate {
  public:
    explicit CaretMarkDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index != view_->currentIndex() || view_->hasFocus())
            return;
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

  private:
    QAbstractItemView* view_;
};

const QString kTitle = QStringLiteral("Velmoran");

}  // namespace

NameListView::NameListView(QWidget* parent) : QTableView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    FitRowHeight();
}

QModelIndex NameListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // In a table Home and End stay in the row; in a list they go to its first and last row.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void NameListView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitRowHeight();
}

void NameListView::FitRowHeight() {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Wj\u0416");
    const QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    verticalHeader()->setDefaultSectionSize(std::max(1, size.height()));
}

bool IsMonospace(const QFont& font) {
    // Font databases do not always mark monospace fonts as such; the advances tell.
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QLatin1Char('i'));
    return width == metrics.horizontalAdvance(QLatin1Char('W')) &&
           width == metrics.horizontalAdvance(QChar(0x0416));  // Cyrillic capital Zhe
}

namespace {

// `loadpanel` (257 x 57): "Загрузка..." over the progress bar, or, while a save waits for
// another program, the note over a button to give up.
const QRect kLabel1Rect(8, 16, 88, 13);
const QRect kWaitNoteRect(8, 2, 241, 30);
const QRect kGiveUpRect(168, 35, 81, 17);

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

}  // namespace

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

    // A virtual list: the rows are the editor's, asked for only when painted.
    ListBox1 = new NameListView(client);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(8, 32, 273, 505);
    ListBox1->setFont(lucida13);
    model_ = new NameListModel(editor_.get(), ListBox1);
    ListBox1->setModel(model_);
    ListBox1->setItemDelegate(new CaretMarkDelegate(ListBox1));

    RadioButton1 = NewRadioButton(client, "RadioButton1", QRect(8, 544, 81, 17), "Objects");
    RadioButton2 = NewRadioButton(client, "RadioButton2", QRect(80, 544, 113, 17), "Definitions");
    RadioButton3 = NewRadioButton(client, "RadioButton3", QRect(176, 544, 105, 17), "Init Scripts");
    RadioButton4 = NewRadioButton(client, "RadioButton4", QRect(8, 568, 57, 17), "Other");
    categories_ = new QButtonGroup(this);
    categories_->setExclusive(true);
    int id = 0;
    for (QRadioButton* button : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        button->setFont(lucida11);
        categories_->addButton(button, id++);
        button->installEventFilter(this);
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
    Label1 = NewLabel(loadpanel, "Label1", kLabel1Rect, QStringLiteral("Загрузка..."));
    Label1->setFont(lucida13);
    ProgressBar = new QProgressBar(loadpanel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(8, 32, 233, 9);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    giveUp_ = NewButton(loadpanel, "GiveUp", kGiveUpRect, QStringLiteral("Отмена"));
    giveUp_->hide();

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

    // The menu: no check marks, no pictures; every item but undo and redo always enabled.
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
    N8 = N2->addSeparator();
    N8->setObjectName(QStringLiteral("N8"));
    Undo1 = NewAction(N2, "Undo1", QStringLiteral("Отменить"));
    Redo1 = NewAction(N2, "Redo1", QStringLiteral("Повторить"));
    // The menu shows the keys of its items beside them.
    scene2bin1->setShortcut(QKeySequence::Open);
    N3->setShortcut(QKeySequence::Save);
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});

    sceneopen = &editor_->sceneopen;
    opendnc = &editor_->opendnc;
    SaveDialog1 = &editor_->SaveDialog1;

    // Fixed size: the menu bar above a client area of exactly 289 x 624.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    PlaceOnItsScreen();
}

TForm1::TForm1(Dialogs* dialogs, Env* env, QWidget* parent)
    : QMainWindow(parent), editor_(std::make_unique<Editor>(*this, *dialogs, env)) {
    Form1 = this;
    CreateComponents();
    ConnectEvents();
    ReadDecimalSeparator();
    editor_->FormCreate();
}

TForm1::~TForm1() {
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::ConnectEvents() {
    // User clicks only: the editor checks buttons itself, silently.
    connect(categories_, &QButtonGroup::idClicked, this, [this](int id) {
        switch (id) {
            case 0:
                return editor_->RadioButton1Click();
            case 1:
                return editor_->RadioButton2Click();
            case 2:
                return editor_->RadioButton3Click();
            default:
                return editor_->RadioButton4Click();
        }
    });
    connect(find, &QLineEdit::textChanged, this, [this] { editor_->findChange(); });
    connect(scene2bin1, &QAction::triggered, this, [this] { editor_->scene2bin1Click(); });
    connect(N3, &QAction::triggered, this, [this] { editor_->N3Click(); });
    connect(dnc1, &QAction::triggered, this, [this] { editor_->dnc1Click(); });
    connect(dnc2, &QAction::triggered, this, [this] { editor_->dnc2Click(); });
    connect(N6, &QAction::triggered, this, [this] { editor_->N6Click(); });
    connect(N7, &QAction::triggered, this, [this] { editor_->N7Click(); });
    connect(Undo1, &QAction::triggered, this, [this] { editor_->UndoClick(); });
    connect(Redo1, &QAction::triggered, this, [this] { editor_->RedoClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { editor_->Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { editor_->Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { editor_->Button3Click(); });
    connect(giveUp_, &QPushButton::clicked, this, [this] { gaveUp_ = true; });

    // Ctrl+F has no menu item. An edit box with the focus keeps Ctrl+Z for its own text.
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this,
            [this] { editor_->ShortcutPressed(Shortcut::kFind); });

    // Enter and Esc on a panel press its buttons; elsewhere they press nothing.
    const auto panelKey = [this](QWidget* panel, const std::vector<int>& keys,
                                 void (Editor::*handler)() noexcept) {
        for (const int key : keys) {
            auto* shortcut = new QShortcut(QKeySequence(key), panel);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this,
                    [this, handler] { (editor_.get()->*handler)(); });
        }
    };
    const std::vector<int> enter = {Qt::Key_Return, Qt::Key_Enter};
    const std::vector<int> escape = {Qt::Key_Escape};
    panelKey(Panel1, enter, &Editor::Button1Click);
    panelKey(Panel1, escape, &Editor::Button2Click);
    panelKey(Panel2, enter, &Editor::Button3Click);
    panelKey(Panel2, escape, &Editor::Panel2Cancel);

    // Scenes and exchange files may be dropped on the window; the edit boxes leave them to it.
    setAcceptDrops(true);
    for (QLineEdit* edit : {find, Edit1, renpref, renpostf})
        edit->setAcceptDrops(false);
}

QString TForm1::statusText() const {
    return statusPanel_->text();
}

// ---- Window

void TForm1::ResetList(size_t rows) {
    model_->Reset(rows);
}

std::vector<size_t> TForm1::SelectedRows() const {
    std::vector<size_t> rows;
    for (const QItemSelectionRange& range : ListBox1->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(static_cast<size_t>(row));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::optional<size_t> TForm1::CaretRow() const {
    const QModelIndex current = ListBox1->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return static_cast<size_t>(current.row());
}

void TForm1::MoveCaret(size_t row) {
    const QModelIndex index = model_->index(static_cast<int>(row), 0);
    if (!index.isValid())
        return;
    ListBox1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    ListBox1->scrollTo(index, QAbstractItemView::EnsureVisible);
    ListBox1->viewport()->update();
}

QRadioButton* TForm1::ButtonOf(Category category) const {
    switch (category) {
        case Category::kObjects:
            return RadioButton1;
        case Category::kDefinitions:
            return RadioButton2;
        case Category::kInitScripts:
            return RadioButton3;
        case Category::kOther:
            break;
    }
    return RadioButton4;
}

void TForm1::CheckCategory(Category category) {
    ButtonOf(category)->setChecked(true);  // fires no idClicked
}

void TForm1::EnableListControls(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             find, ListBox1, RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        control->setEnabled(enabled);
}

void TForm1::ShowPanel(Panel panel, bool visible) {
    QFrame* frame = panel == Panel::kLoadPanel ? loadpanel
                    : panel == Panel::kPanel1  ? Panel1
                                               : Panel2;
    frame->setVisible(visible);
    if (panel == Panel::kLoadPanel && visible)
        frame->repaint();  // the open runs inside this one event
    if (panel == Panel::kLoadPanel && !visible && !giveUp_->isHidden()) {
        // Back from a wait: the panel is the loading panel again.
        giveUp_->hide();
        Label1->setWordWrap(false);
        Label1->setGeometry(kLabel1Rect);
        Label1->setText(QStringLiteral("Загрузка..."));
        ProgressBar->show();
    }
}

bool TForm1::WaitOnLoadPanel(const std::string& note, int milliseconds) {
    if (giveUp_->isHidden()) {
        gaveUp_ = false;
        ProgressBar->hide();
        Label1->setWordWrap(true);
        Label1->setGeometry(kWaitNoteRect);
        Label1->setText(QString::fromStdString(note));
        giveUp_->show();
        giveUp_->setFocus();
    }
    if (!gaveUp_) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        const auto connection = connect(giveUp_, &QPushButton::clicked, &loop, &QEventLoop::quit);
        loop.exec();
        disconnect(connection);
    }
    return !gaveUp_;
}

void TForm1::SetProgress(int percent) {
    ProgressBar->setValue(percent);
    ProgressBar->repaint();
}

QLineEdit* TForm1::EditOf(Field field) const {
    switch (field) {
        case Field::kFind:
            return find;
        case Field::kEdit1:
            return Edit1;
        case Field::kRenpref:
            return renpref;
        case Field::kRenpostf:
            break;
    }
    return renpostf;
}

std::string TForm1::FieldText(Field field) const {
    return EditOf(field)->text().toStdString();
}

void TForm1::SetFieldText(Field field, const std::string& text) {
    QLineEdit* edit = EditOf(field);
    const QSignalBlocker silent(edit);
    edit->setText(QString::fromStdString(text));
}

void TForm1::SetStatusText(const std::string& text) {
    statusPanel_->setText(QString::fromStdString(text));
}

void TForm1::SetTitle(const std::string& title, const std::string& fullPath) {
    setWindowTitle(QString::fromStdString(title));
    setWindowFilePath(QString::fromStdString(fullPath));
    setToolTip(QString::fromStdString(fullPath));
}

void TForm1::SelectRows(const std::vector<size_t>& rows) {
    // One range per run of consecutive rows, handed over in one call.
    QItemSelection selection;
    for (size_t i = 0; i < rows.size();) {
        size_t last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        selection.select(model_->index(static_cast<int>(rows[i]), 0),
                         model_->index(static_cast<int>(rows[last]), 0));
        i = last + 1;
    }
    ListBox1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TForm1::FocusField(Field field) {
    QLineEdit* edit = EditOf(field);
    activateWindow();
    edit->setFocus(Qt::ShortcutFocusReason);
    edit->selectAll();
}

void TForm1::FocusList() {
    ListBox1->setFocus(Qt::OtherFocusReason);
}

void TForm1::SetHistoryItems(const std::string& undo, bool canUndo, const std::string& redo,
                             bool canRedo) {
    Undo1->setText(QString::fromStdString(undo));
    Undo1->setEnabled(canUndo);
    Redo1->setText(QString::fromStdString(redo));
    Redo1->setEnabled(canRedo);
}

// ---- events

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool forwards = key == Qt::Key_Right || key == Qt::Key_Down;
    if (!forwards && key != Qt::Key_Left && key != Qt::Key_Up)
        return QMainWindow::eventFilter(watched, event);
    const QList<QRadioButton*> group = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    const auto at = group.indexOf(static_cast<QRadioButton*>(watched));
    for (qsizetype step = 1; step < group.size(); ++step) {
        QRadioButton* next = group[(at + (forwards ? step : group.size() - step)) % group.size()];
        if (!next->isEnabled())
            continue;
        next->setFocus(Qt::TabFocusReason);
        next->click();  // a user's click: the editor hears of it
        break;
    }
    return true;
}

bool TForm1::focusNextPrevChild(bool next) {
    const auto isCategory = [this](const QWidget* w) {
        return w == RadioButton1 || w == RadioButton2 || w == RadioButton3 || w == RadioButton4;
    };
    QWidget* from = focusWidget();
    if (from == nullptr)
        return QMainWindow::focusNextPrevChild(next);
    QAbstractButton* checked = categories_->checkedButton();
    const QWidget* stop = checked ? checked : RadioButton1;
    QWidget* at = from;
    for (int i = 0; i < 200; ++i) {
        at = next ? at->nextInFocusChain() : at->previousInFocusChain();
        if (at == from)
            break;
        if (!(at->focusPolicy() & Qt::TabFocus) || !at->isEnabled() || !at->isVisibleTo(this) ||
            !isAncestorOf(at))
            continue;
        if (isCategory(at) && (isCategory(from) || at != stop))
            continue;
        at->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QMainWindow::focusNextPrevChild(next);
}

void TForm1::ReadDecimalSeparator() {
    editor_->SetDecimalSeparator(QLocale().decimalPoint().toStdString());
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        ReadDecimalSeparator();
    QMainWindow::changeEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (editor_->CloseRequested())
        event->accept();
    else
        event->ignore();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    }
    event->acceptProposedAction();
    // After the drop has finished, so that no question or error box runs inside it.
    QTimer::singleShot(0, this, [this, paths] { editor_->FilesDropped(paths); });
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    // The layout's place, wholly on the screen, once the frame is known: a window manager
    // may add its frame a moment after the window appears, so look again a little later.
    QTimer::singleShot(0, this, [this] { PlaceOnItsScreen(); });
    QTimer::singleShot(300, this, [this] { PlaceOnItsScreen(); });
}

void TForm1::PlaceOnItsScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const ScreenRect placed = PlaceOnScreen({432, 200, frame.width(), frame.height()},
                                            {area.x(), area.y(), area.width(), area.height()});
    move(placed.left, placed.top);
}

}  // namespace velmoran
