// The Qt window: its controls and menu made from the layout table, events forwarded to the editor.

#include "app/unit1.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QAction>
#include <QActionGroup>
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
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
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
#include <QTranslator>
#include <QUrl>

#include <algorithm>
#include <limits>

#include "app/layout_widgets.h"
#include "app/record_view_dialog.h"
#include "platform/utf8.h"

namespace velmoran {

// Makes the main window from the layout tables and stands between Qt and the Presenter.
// CreateComponents builds controls and menu, ConnectEvents turns clicks, keys and menu items into
// commands for the Presenter, and the Presenter calls back into the window's methods to show rows,
// texts and states. The list is virtual: the model knows a row count and asks a function for a
// row's text when it is shown. The index into kControls also serves as the index into controls_
// and as the radio buttons' id, so these orders must stay the same.
NameListModel::NameListModel(std::function<std::string(size_t)> rowText, QObject* parent)
    : QAbstractListModel(parent), rowText_(std::move(rowText)) {}

// Qt counts rows with int, so a larger number is capped. The reset makes attached views drop their
// selection, their current row and any index they hold, so callers must set these again
// afterwards.
void NameListModel::Reset(size_t rows) {
    beginResetModel();
    rows_ = static_cast<int>(std::min<size_t>(rows, std::numeric_limits<int>::max()));
    endResetModel();
}

int NameListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

// A row outside the list gives an invalid index instead of one that data() would pass on to
// rowText_. MoveCaret relies on this to ignore a row that is not there.
QModelIndex NameListModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || row >= rows_ || column != 0 || parent.isValid())
        return {};
    return createIndex(row, column);
}

QVariant NameListModel::data(const QModelIndex& index, int role) const {
    // Text is made for the display role alone; a query for any other role returns before the row
    // function is called.
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return QString::fromStdString(rowText_(static_cast<size_t>(index.row())));
}

CaretMarkDelegate::CaretMarkDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), view_(view) {}

// Paints the row as usual, then frames the current row while its view has no focus, so the user
// still sees where the caret is. With the focus in the view nothing is added.
void CaretMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (index != view_->currentIndex() || view_->hasFocus())
        return;
    // The same painter goes on to draw other rows, so the changed pen must not stay on it.
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1));
    // A rectangle drawn with a one-pixel pen reaches one pixel past its width and height. Taking
    // one off each, a row of 100 by 20 gets a frame that stays inside the row instead of touching
    // the next one.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

namespace {

const QString kTitle = QStringLiteral("Velmoran");

}  // namespace

// Makes a table behave like a plain list: whole rows are selected, there are no headers, grid or
// editing, and the one column fills the width. All rows share one fixed height, so no row has to
// be measured on its own.
NameListView::NameListView(QWidget* parent) : QTableView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets Tab leave the list, so that the window's own tab order applies.
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Without this the style's least section size could keep the rows taller than FitRowHeight
    // asks for.
    verticalHeader()->setMinimumSectionSize(1);
    FitRowHeight();
}

QModelIndex NameListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // In a table Home and End stay in the row; in a list they go to its first and last row.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    // Other modifiers are kept as they came, so Shift is still there for the base class.
    return QTableView::moveCursor(action, modifiers);
}

void NameListView::changeEvent(QEvent* event) {
    // The base class takes in the new font or style first; the height is then measured with it.
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitRowHeight();
}

// Asks the style how high an item with a sample text would be and uses that for every row. The
// sample has a tall letter, one that goes below the line and a Cyrillic one. At least 1 pixel is
// kept, so a style that answers 0 does not hide the rows.
void NameListView::FitRowHeight() {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Wj\u0416");
    const QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    verticalHeader()->setDefaultSectionSize(std::max(1, size.height()));
}

namespace {

QRect ToQRect(const LayoutRect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}

// Text from the editor: UTF-8, where only a path's bytes may be no UTF-8; those show as
// "\xHH".
QString ToQString(std::string_view text) {
    const std::string shown = ShowInvalidUtf8(text);
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

}  // namespace

QFont QtFont(LayoutFont which) {
    const FontLayout& layout = FontOf(which);
    // A layout font whose first face is empty means the application's own status bar font, size
    // included; the layout's pixel size is not used then.
    if (layout.faces.front().empty())
        return QApplication::font("QStatusBar");
    QStringList families;
    for (const std::string_view face : layout.faces) {
        if (!face.empty())
            families.append(ToQString(face));
    }
    // The first face is known not to be empty here, so the list of families has at least one
    // entry.
    QFont font(families.front());
    font.setStyleHint(layout.monospace ? QFont::TypeWriter : QFont::SansSerif);
    // The size is in pixels, not points, so the text keeps its size against the layout's pixel
    // rectangles whatever the screen's resolution setting.
    font.setPixelSize(layout.pixels);
    // Families are tried in order, so the system's fixed-width font comes last and keeps columns
    // aligned when none of the named faces is installed.
    if (layout.monospace)
        families.append(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    font.setFamilies(families);
    return font;
}

QPlainTextEdit* NewTextBox(const QString& text, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    // Without this a Tab pressed in the box would stay there instead of moving the focus on.
    box->setTabChangesFocus(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setPlainText(text);
    return box;
}

namespace {

// The sequences a key of the list is heard as, the one a menu shows first: Enter is either
// Enter key.
QList<QKeySequence> SequencesOf(const ListKeyLayout& key) {
    // With alt set, kEnter gives Alt+Enter (the keypad key) and then Alt+Return (the main key);
    // the first of them is what a menu item shows.
    const Qt::KeyboardModifiers modifiers = key.alt ? Qt::AltModifier : Qt::NoModifier;
    switch (key.key) {
        case ListKey::kEnter:
            return {QKeySequence(QKeyCombination(modifiers, Qt::Key_Enter)),
                    QKeySequence(QKeyCombination(modifiers, Qt::Key_Return))};
        case ListKey::kDelete:
            break;
    }
    return {QKeySequence(QKeyCombination(modifiers, Qt::Key_Delete))};
}

// The keys of `command` as the toolkit writes them.
QList<QKeySequence> KeysOf(Command command) {
    // Window keys come before list keys, so a command that has both shows its window key first. A
    // command without keys gives an empty list, which leaves the menu item without a shortcut.
    QList<QKeySequence> keys;
    for (const KeyLayout& key : kKeys) {
        if (key.command == command)
            keys.append(QKeySequence(QString::fromStdString(KeyText(key))));
    }
    for (const ListKeyLayout& key : kListKeys) {
        if (key.command == command)
            keys.append(SequencesOf(key).front());
    }
    return keys;
}

}  // namespace

// Builds everything the other methods reach through members: controls first, then the pointers
// looked up by name, then the menu, and last the size and place. It runs once, before
// ConnectEvents, which walks controls_ and actions_.
void TForm1::CreateComponents() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kTitle);
    // Single fixed border; system menu, minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QtFont(LayoutFont::kWindow));

    // The client area below the menu.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    // The controls in the layout's order: a later one lies above an earlier one. The captions
    // are the layout's Russian ones; Recaption translates them.
    controls_ = NewLayoutWidgets(
        kControls, kTabOrder, client,
        {.text = [](const ControlLayout& entry) { return ToQString(entry.text); },
         .list =
             [this](const ControlLayout&, QWidget* parent) {
                 // A virtual list: the rows are the editor's, asked for only when painted.
                 return NewNameList([this](size_t row) { return presenter_->RowText(row); }, parent,
                                    model_);
             }});
    // Each radio button gets its kControls index as its id, and ConnectEvents uses that id to find
    // the command. The window also watches the buttons' key presses, since eventFilter handles
    // their arrow keys.
    categories_ = new QButtonGroup(this);
    categories_->setExclusive(true);
    for (size_t i = 0; i < kControls.size(); ++i) {
        QWidget* control = controls_[i];
        switch (kControls[i].kind) {
            case ControlKind::kRadioButton:
                control->installEventFilter(this);
                categories_->addButton(static_cast<QRadioButton*>(control), static_cast<int>(i));
                break;
            case ControlKind::kEdit: {
                auto* edit = static_cast<QLineEdit*>(control);
                edit->setMaxLength(std::numeric_limits<int>::max());  // no limit on its length
                // Dropped files go to the window, not into the box.
                edit->setAcceptDrops(false);
                break;
            }
            case ControlKind::kButton: {
                // Enter and Esc are the panels' (PanelKeyCommand); the default mark follows
                // the focus.
                auto* button = static_cast<QPushButton*>(control);
                button->setAutoDefault(false);
                button->setDefault(false);
                break;
            }
            case ControlKind::kLabel:
            case ControlKind::kList:
            case ControlKind::kStatusBar:
            case ControlKind::kPanel:
            case ControlKind::kProgressBar:
            case ControlKind::kText:
                break;
        }
    }
    statusPanel_ = Control("StatusBar")->findChild<QLabel*>(QStringLiteral("StatusPanel0"));

    ListBox1 = static_cast<NameListView*>(Control("ListBox1"));
    loadpanel = static_cast<QFrame*>(Control("loadpanel"));
    Label1 = static_cast<QLabel*>(Control("Label1"));
    ProgressBar = static_cast<QProgressBar*>(Control("ProgressBar"));
    find = static_cast<QLineEdit*>(Control("find"));
    giveUp_ = static_cast<QPushButton*>(Control("GiveUp"));
    // The caption at the bottom takes the size its text needs.
    static_cast<QLabel*>(Control("Label2"))->adjustSize();

    // The menu. A menu item shows the first of its keys.
    auto* MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setNativeMenuBar(false);
    setMenuBar(MainMenu1);
    std::vector<std::pair<std::string_view, QMenu*>> menus;
    // Finds a menu made earlier in the loop. A submenu or item must therefore come after its
    // parent in kMenu, as the result is used without a check for null.
    const auto menuNamed = [&menus](std::string_view name) {
        for (const auto& [menuName, menu] : menus) {
            if (menuName == name)
                return menu;
        }
        return static_cast<QMenu*>(nullptr);
    };
    // The choices of one submenu exclude each other.
    std::vector<std::pair<std::string_view, QActionGroup*>> choices;
    // Makes the action group of a submenu when its first choice turns up and returns the same
    // group for the later ones, so that checking one choice unchecks the others.
    const auto choicesOf = [this, &choices](std::string_view menu) {
        for (const auto& [name, group] : choices) {
            if (name == menu)
                return group;
        }
        auto* group = new QActionGroup(this);
        group->setExclusive(true);
        choices.emplace_back(menu, group);
        return group;
    };
    for (const MenuLayout& entry : kMenu) {
        if (entry.kind == MenuEntryKind::kMenu) {
            // An entry that names no parent goes on the menu bar itself; otherwise it becomes a
            // submenu of the one named.
            QMenu* menu = entry.menu.empty()
                              ? MainMenu1->addMenu(ToQString(entry.caption))
                              : menuNamed(entry.menu)->addMenu(ToQString(entry.caption));
            menu->setObjectName(ToQString(entry.name));
            menu->setToolTipsVisible(true);
            menus.emplace_back(entry.name, menu);
            continue;
        }
        QMenu* menu = menuNamed(entry.menu);
        QAction* action = entry.kind == MenuEntryKind::kSeparator
                              ? menu->addSeparator()
                              : menu->addAction(ToQString(entry.caption));
        action->setObjectName(ToQString(entry.name));
        action->setEnabled(EnabledAtStart(entry));
        action->setShortcuts(KeysOf(entry.command));
        for (const ListKeyLayout& key : kListKeys) {
            // Shown beside the item; heard on the list alone (ConnectEvents).
            if (key.command == entry.command) {
                // Replaces the keys set above by the list key alone. With the narrower context the
                // text is shown while the key is left to the shortcut on the list; if both heard
                // the key, Qt would call it ambiguous and run neither.
                action->setShortcut(SequencesOf(key).front());
                action->setShortcutContext(Qt::WidgetShortcut);
            }
        }
        if (entry.kind == MenuEntryKind::kChoice) {
            action->setCheckable(true);
            choicesOf(entry.menu)->addAction(action);
        }
        // Every non-menu entry is kept with its command. This list serves lookup by name, the
        // connections and the methods that enable or check items.
        actions_.emplace_back(action, entry.command);
    }
    Undo1 = Action("Undo1");
    Redo1 = Action("Redo1");

    // Fixed size: the menu bar above the client area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The window takes its final size before it is placed, since the placement uses the frame's
    // width and height.
    adjustSize();
    PlaceOnItsScreen();
}

QWidget* TForm1::Control(std::string_view name) const {
    // The name must be one of kControls: the index is taken without a check, so there is no null
    // answer here for an unknown name.
    return controls_.at(*ControlIndex(name));
}

// Searches the entries made from kMenu, menus themselves excluded, and gives null for a name that
// is not among them. Items for recent scenes are not in this list.
QAction* TForm1::Action(std::string_view name) const {
    const QString wanted = ToQString(name);
    for (const auto& [action, command] : actions_) {
        if (action->objectName() == wanted)
            return action;
    }
    return nullptr;
}

// The presenter is made before the body runs, because the list and the signal handlers set up
// there call it. WindowCreated comes last, when the controls exist, are connected and the decimal
// separator is known.
TForm1::TForm1(Dialogs* dialogs, Env* env, SettingsStore* settings, QWidget* parent)
    : QMainWindow(parent), presenter_(std::make_unique<Presenter>(*this, *dialogs, env, settings)) {
    CreateComponents();
    ConnectEvents();
    ReadDecimalSeparator();
    presenter_->WindowCreated();
}

void TForm1::sessionEnding() {
    presenter_->SessionEnding();
}

TForm1::~TForm1() {
    // The widget's own destructor closes the window, which moves the focus; what follows that
    // must not reach this half-destroyed form.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void TForm1::ConnectEvents() {
    // User clicks only (the editor checks buttons itself, silently); the id is the layout's
    // index.
    connect(categories_, &QButtonGroup::idClicked, this,
            [this](int id) { presenter_->Run(kControls.at(static_cast<size_t>(id)).command); });
    for (size_t i = 0; i < kControls.size(); ++i) {
        const Command command = kControls[i].command;
        // Push buttons go through Send and not straight to the presenter, because some of their
        // commands belong to the window itself.
        if (kControls[i].kind != ControlKind::kButton)
            continue;
        connect(static_cast<QPushButton*>(controls_[i]), &QPushButton::clicked, this,
                [this, command] { Send(command); });
    }
    connect(find, &QLineEdit::textChanged, this, [this] { presenter_->SearchTextChanged(); });
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::commitDataRequest, this, &TForm1::sessionEnding);
    for (const auto& [action, command] : actions_) {
        connect(action, &QAction::triggered, this, [this, command = command] { Send(command); });
    }

    // Keys without a menu item (Ctrl+F). An edit box with the focus keeps Ctrl+Z for its own
    // text.
    for (const KeyLayout& key : kKeys) {
        // A command with a menu item already has its key on that item. A second shortcut for the
        // same key would be ambiguous to Qt, and then neither would run.
        const bool inMenu = std::any_of(kMenu.begin(), kMenu.end(), [&](const MenuLayout& item) {
            return item.kind == MenuEntryKind::kItem && item.command == key.command;
        });
        if (inMenu)
            continue;
        auto* shortcut = new QShortcut(QKeySequence(QString::fromStdString(KeyText(key))), this);
        connect(shortcut, &QShortcut::activated, this,
                [this, command = key.command] { presenter_->Run(command); });
    }

    // The list's own keys, and a double-click on a row, which the click before it made the
    // current one.
    for (const ListKeyLayout& key : kListKeys) {
        for (const QKeySequence& binding : SequencesOf(key)) {
            // Owned by the list and heard only while the list itself has the focus, so Delete
            // pressed in an edit box still edits its text.
            auto* shortcut = new QShortcut(binding, ListBox1);
            shortcut->setContext(Qt::WidgetShortcut);
            connect(shortcut, &QShortcut::activated, this,
                    [this, command = key.command] { presenter_->Run(command); });
        }
    }
    connect(ListBox1, &QAbstractItemView::doubleClicked, this,
            [this] { presenter_->Run(kListDoubleClick); });

    // Enter and Esc on a panel go by the layout's rule (PanelKeyCommand); elsewhere they
    // press nothing. The default button's mark follows the focus.
    for (const PanelKeysLayout& keys : kPanelKeys) {
        // The flag tells Escape from the two Enter keys. The context covers the panel's children,
        // so the key works with the focus on any control inside it, and the command is worked out
        // at the press from the control that has the focus then.
        const std::pair<int, bool> bindings[] = {
            {Qt::Key_Return, false}, {Qt::Key_Enter, false}, {Qt::Key_Escape, true}};
        for (const auto& [key, escape] : bindings) {
            auto* shortcut = new QShortcut(QKeySequence(key), Control(keys.panel));
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, escape = escape] {
                Send(PanelKeyCommand(ControlOf(QApplication::focusWidget()), escape));
            });
        }
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // With no focused widget, ControlOf gives no control. When no default button results, the
        // comparison below fails for every index, so all the buttons lose the mark.
        const std::optional<size_t> defaultButton = DefaultButton(ControlOf(now));
        for (size_t i = 0; i < kControls.size(); ++i) {
            if (kControls[i].kind == ControlKind::kButton)
                static_cast<QPushButton*>(controls_[i])->setDefault(defaultButton == i);
        }
    });

    // Scenes and exchange files may be dropped on the window.
    setAcceptDrops(true);
}

// Handles the two commands that are the window's own and passes the rest to the presenter. Exit
// goes through close(), so closeEvent decides in the same way as for the close box.
void TForm1::Send(Command command) {
    if (command == Command::kGiveUp) {
        // The window's own: it ends the wait on the loading panel.
        gaveUp_ = true;
        emit gaveUp();
        return;
    }
    if (command == Command::kExit) {
        // As the close box: unsaved changes are asked about first.
        close();
        return;
    }
    presenter_->Run(command);
}

// ---- Window

size_t TForm1::ListCapacity() const {
    // The model counts rows with int, so a list longer than this would be cut off in Reset.
    return static_cast<size_t>(std::numeric_limits<int>::max());
}

void TForm1::ResetList(size_t rows) {
    model_->Reset(rows);
}

// Expands the selected ranges into single row numbers, in ascending order and without repeats:
// ranges 5 to 6 and 2 to 2 give 2, 5, 6. Time and memory grow with the number of selected rows.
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

// Moves the current row and scrolls to it but leaves the selection alone. A row outside the list
// is ignored. The whole viewport is repainted, which covers both the row left and the row reached.
void TForm1::MoveCaret(size_t row) {
    const QModelIndex index = model_->index(static_cast<int>(row), 0);
    if (!index.isValid())
        return;
    ListBox1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    ListBox1->scrollTo(index, QAbstractItemView::EnsureVisible);
    ListBox1->viewport()->update();
}

QRadioButton* TForm1::ButtonOf(Category category) const {
    return static_cast<QRadioButton*>(controls_[CategoryButton(category)]);
}

void TForm1::CheckCategory(Category category) {
    ButtonOf(category)->setChecked(true);  // fires no idClicked
}

// The layout marks which controls depend on the list; the others keep their state.
void TForm1::EnableListControls(bool enabled) {
    for (size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].listControl)
            controls_[i]->setEnabled(enabled);
    }
}

void TForm1::ShowPanel(Panel panel, bool visible) {
    QWidget* frame = Control(ControlName(panel));
    frame->setVisible(visible);
    if (panel == Panel::kLoadPanel && visible)
        frame->repaint();  // the open runs inside this one event
}

// Places the loading panel's parts, sets its caption and decides whether the wait can be given up.
// It ends with a direct repaint, as the work that follows may not return to the event loop soon.
void TForm1::SetLoadPanel(const LoadPanelLook& look, const std::string& caption) {
    loadpanel->setGeometry(ToQRect(look.panel));
    giveUp_->setGeometry(ToQRect(look.giveUpButton));
    Label1->setWordWrap(look.wrap);
    Label1->setGeometry(ToQRect(look.caption));
    Label1->setText(QString::fromStdString(caption));
    ProgressBar->setVisible(look.progress);
    if (look.giveUp) {
        // A new offer to give up clears a press left from an earlier one; otherwise the next
        // WaitForUser would end at once. Without the offer the flag keeps its value.
        gaveUp_ = false;
        giveUp_->show();
        giveUp_->setFocus();
    } else {
        giveUp_->hide();
    }
    loadpanel->repaint();
}

// Waits up to the given time and returns true when it passed, false when the user gave up. After
// an earlier press it returns false without waiting. The wait is a nested event loop, so the
// window keeps handling events meanwhile, and handlers can run before this returns.
bool TForm1::WaitForUser(int milliseconds) {
    if (!gaveUp_) {
        QEventLoop loop;
        // The timer is tied to the loop object; if the user gives up first, the loop is gone when
        // this returns and the timer no longer has anything to quit.
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        const auto connection = connect(this, &TForm1::gaveUp, &loop, &QEventLoop::quit);
        loop.exec();
        disconnect(connection);
    }
    return !gaveUp_;
}

void TForm1::SetProgress(int percent) {
    ProgressBar->setValue(percent);
    // Painted directly, so the bar moves even while long work keeps the event loop from running.
    ProgressBar->repaint();
}

QLineEdit* TForm1::EditOf(Field field) const {
    return static_cast<QLineEdit*>(Control(ControlName(field)));
}

std::string TForm1::FieldText(Field field) const {
    return EditOf(field)->text().toStdString();
}

void TForm1::SetFieldText(Field field, const std::string& text) {
    QLineEdit* edit = EditOf(field);
    // Keeps textChanged quiet, so a search text set by the editor is not reported back to it as
    // typing.
    const QSignalBlocker silent(edit);
    edit->setText(QString::fromStdString(text));
}

void TForm1::SetStatusText(const std::string& text) {
    statusPanel_->setText(QString::fromStdString(text));
}

bool TForm1::StatusTextFits(const std::string& text) const {
    const QRect room = statusPanel_->contentsRect();
    // The label's indent may be negative, meaning that Qt chooses it, so a negative sum counts as
    // 0 below. With a width of 300, a margin of 2 and an indent of 4, a text of up to 292 pixels
    // fits.
    const int margin = 2 * statusPanel_->margin() + statusPanel_->indent();
    return statusPanel_->fontMetrics().horizontalAdvance(QString::fromStdString(text)) <=
           std::max(room.width(), statusPanel_->width()) - std::max(margin, 0);
}

void TForm1::SetTitle(const std::string& title, const std::string& fullPath) {
    // Setting a title explicitly keeps Qt from making one out of the file path given next.
    setWindowTitle(ToQString(title));
    setWindowFilePath(ToQString(fullPath));
    setToolTip(ToQString(fullPath));
}

void TForm1::SelectRows(const std::vector<size_t>& rows) {
    // One range per run of consecutive rows, handed over in one call.
    QItemSelection selection;
    // Rows are expected in ascending order: 2, 3, 4, 9 become the ranges 2 to 4 and 9 to 9. An
    // unsorted list only gives more ranges.
    for (size_t i = 0; i < rows.size();) {
        size_t last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        selection.select(model_->index(static_cast<int>(rows[i]), 0),
                         model_->index(static_cast<int>(rows[last]), 0));
        i = last + 1;
    }
    // Replaces the earlier selection, so an empty list of rows clears it. The current row does not
    // move; MoveCaret does that.
    ListBox1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TForm1::FocusField(Field field) {
    QLineEdit* edit = EditOf(field);
    activateWindow();
    edit->setFocus(Qt::ShortcutFocusReason);
    // Selecting the old text lets the next typed character replace it.
    edit->selectAll();
}

void TForm1::FocusList() {
    ListBox1->setFocus(Qt::OtherFocusReason);
}

// Rebuilds the recent scenes from nothing on each call: the old items and their separator are
// deleted, and an empty list leaves neither behind.
void TForm1::SetRecentScenes(const std::vector<RecentSceneItem>& items) {
    QMenu* menu = findChild<QMenu*>(ToQString(kRecentScenesMenu));
    for (QAction* action : recentActions_)
        delete action;
    recentActions_.clear();
    delete recentSeparator_;
    // Cleared because the early return below may leave no separator; deleting null on the next
    // call does nothing.
    recentSeparator_ = nullptr;
    if (items.empty())
        return;
    QAction* before = Action(kRecentScenesBefore);
    recentSeparator_ = menu->insertSeparator(before);
    for (size_t i = 0; i < items.size(); ++i) {
        auto* action = new QAction(ToQString(AccessKeyCaption(items[i].caption, 0)), menu);
        // Each item goes before the same fixed action, so the items end up in the order given,
        // after the separator.
        menu->insertAction(before, action);
        action->setToolTip(ToQString(items[i].hint));
        action->setStatusTip(action->toolTip());
        // These items are not in actions_, so they are connected here, and EnableSceneCommands
        // does not touch them. The position in the list picks the command.
        connect(action, &QAction::triggered, this,
                [this, i] { presenter_->Run(RecentSceneCommand(i)); });
        recentActions_.push_back(action);
    }
}

void TForm1::ShowRecordView(const RecordViewModel& view) {
    RecordViewDialog dialog(view, this);
    // Returns only when the dialog is closed, so the view, passed by reference, outlives it.
    dialog.exec();
}

void TForm1::CheckNameCodePage(NameCodePage page) {
    const Command chosen = NameCodePageCommand(page);
    for (const auto& [action, command] : actions_) {
        // Only items that stand for a code page are touched. setChecked sends no triggered signal,
        // so the presenter is not called again from here.
        if (NameCodePageOf(command))
            action->setChecked(command == chosen);
    }
    // The list asks for row text when it paints, so a repaint is enough to show names under the
    // new code page; selection and caret stay.
    ListBox1->viewport()->update();
}

void TForm1::EnableSceneCommands(bool enabled) {
    for (const auto& [action, command] : actions_) {
        if (EnabledWithScene(command))
            action->setEnabled(enabled);
    }
}

// Keeps two translators in step with the language: one for the window's captions, needed for
// English, and one for Qt's own texts, needed for Russian. Each is kept only if it both loads and
// installs, so a failure leaves the texts untranslated and the next call tries again.
void TForm1::SetLanguage(Language language) {
    // English comes from the translation built out of the layout's English column; Russian is
    // the layout's own text.
    if (language == Language::kEnglish && !translator_) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QStringLiteral(":/i18n/velmoran_en.qm")) &&
            QCoreApplication::installTranslator(translator.get()))
            translator_ = std::move(translator);
    } else if (language == Language::kRussian && translator_) {
        // Taken out of the application before it is destroyed; the same order holds for the
        // toolkit's translator below.
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    // The toolkit speaks English by itself; its Russian comes from the system's translations
    // (Debian's qt6-translations-l10n), and without them its dialogs stay English.
    if (language == Language::kRussian && !toolkitTranslator_) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"),
                             QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(translator.get()))
            toolkitTranslator_ = std::move(translator);
    } else if (language == Language::kEnglish && toolkitTranslator_) {
        QCoreApplication::removeTranslator(toolkitTranslator_.get());
        toolkitTranslator_.reset();
    }
    // The toolkit tells the windows of the change later, and only while its loop runs: the
    // captions change now.
    Recaption();
    const Command chosen = LanguageCommand(language);
    for (const auto& [action, command] : actions_) {
        if (LanguageOf(command))
            action->setChecked(command == chosen);
    }
}

QString TForm1::Translated(std::string_view name, std::string_view text) {
    // QCoreApplication::translate needs strings that end in a null character, which a string_view
    // does not promise, so both are copied. The name tells apart equal texts of different
    // controls; a text without a translation comes back unchanged.
    const std::string source(text);
    const std::string disambiguation(name);
    return QCoreApplication::translate(kTranslationContext, source.c_str(), disambiguation.c_str());
}

void TForm1::Recaption() {
    for (size_t i = 0; i < kControls.size(); ++i) {
        const ControlLayout& entry = kControls[i];
        QWidget* control = controls_[i];
        // Whether the loading panel is visible matters here, because SetLoadPanel may have put a
        // caption of its own there.
        if (!CaptionFollowsLanguage(entry, loadpanel->isVisible()))
            continue;
        const QString text = Translated(entry.name, entry.text);
        // The widget's real type picks the call: labels and any kind of button take the text, and
        // other controls are passed over.
        if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(text);
    }
    for (const MenuLayout& entry : kMenu) {
        if (!CaptionFollowsLanguage(entry))
            continue;
        const QString caption = Translated(entry.name, entry.caption);
        if (entry.kind == MenuEntryKind::kMenu)
            findChild<QMenu*>(ToQString(entry.name))->setTitle(caption);
        else if (QAction* action = Action(entry.name))
            action->setText(caption);
    }
}

void TForm1::SetHistoryItems(const std::string& undo, bool canUndo, const std::string& redo,
                             bool canRedo) {
    Undo1->setText(QString::fromStdString(undo));
    Undo1->setEnabled(canUndo);
    Redo1->setText(QString::fromStdString(redo));
    Redo1->setEnabled(canRedo);
}

// ---- events

std::optional<size_t> TForm1::ControlOf(const QWidget* widget) const {
    // Climbs from the widget to the nearest ancestor that is a layout control, so a focused inner
    // part of a control counts as that control. A button on a panel is found as itself, before the
    // panel. Null, or a widget under none of the controls, gives no index.
    for (; widget != nullptr && widget != this; widget = widget->parentWidget()) {
        const auto at = std::find(controls_.begin(), controls_.end(), widget);
        if (at != controls_.end())
            return static_cast<size_t>(at - controls_.begin());
    }
    return std::nullopt;
}

// Handles the arrow keys on the category buttons: Right and Down go to the next category, Left and
// Up to the previous one, passing over disabled buttons. Other events go on to the base class.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool forwards = key == Qt::Key_Right || key == Qt::Key_Down;
    if (!forwards && key != Qt::Key_Left && key != Qt::Key_Up)
        return QMainWindow::eventFilter(watched, event);
    const std::optional<size_t> control = ControlOf(static_cast<QWidget*>(watched));
    const std::optional<Category> from = control ? CategoryOfControl(*control) : std::nullopt;
    if (!from)
        return QMainWindow::eventFilter(watched, event);
    const std::optional<Category> next =
        NextCategory(*from, !forwards, [this](Category c) { return ButtonOf(c)->isEnabled(); });
    if (next) {
        ButtonOf(*next)->setFocus(Qt::TabFocusReason);
        ButtonOf(*next)->click();  // a user's click: the presenter hears of it
    }
    // The key is used up even when there was no category to go to, so the radio button's own arrow
    // handling does not move as well.
    return true;
}

// Replaces Qt's tab order with the layout's. NextTabStop gets the control with the focus, the
// direction, the checked category and a test that a control is enabled and visible; when it names
// no control, Qt's own order is used.
bool TForm1::focusNextPrevChild(bool next) {
    QWidget* from = focusWidget();
    if (from == nullptr)
        return QMainWindow::focusNextPrevChild(next);
    const std::optional<size_t> to = NextTabStop(
        ControlOf(from), !next, presenter_->CheckedCategory(),
        [this](size_t i) { return controls_[i]->isEnabled() && controls_[i]->isVisibleTo(this); });
    if (!to)
        return QMainWindow::focusNextPrevChild(next);
    controls_[*to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TForm1::ReadDecimalSeparator() {
    // Called at start and again when the locale changes. In a locale that writes 1,5 the presenter
    // gets a comma.
    presenter_->SetDecimalSeparator(QLocale().decimalPoint().toStdString());
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        ReadDecimalSeparator();
    if (event->type() == QEvent::LanguageChange)
        Recaption();
    QMainWindow::changeEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The presenter decides, and ignoring the event keeps the window open. The close box and the
    // exit command both end up here.
    if (presenter_->CloseRequested())
        event->accept();
    else
        event->ignore();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Only a drag that carries URLs is accepted; whether they are local files is looked at in
    // dropEvent.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // The path's bytes as the URL carries them, percent-encoded: a name that is no UTF-8
        // arrives as it is on disk.
        if (url.isLocalFile())
            paths.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                                .toStdString());
    }
    event->acceptProposedAction();
    // After the drop has finished, so that no question or error box runs inside it.
    QTimer::singleShot(0, this, [this, paths] { presenter_->FilesDropped(paths); });
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first showing places the window; later ones leave it where the user has moved it.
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
    // The available area leaves out task bars and panels, and the frame includes the title bar and
    // borders, so the whole window is fitted and not just its contents.
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const ScreenRect placed =
        PlaceOnScreen({kWindowLeft, kWindowTop, frame.width(), frame.height()},
                      {area.x(), area.y(), area.width(), area.height()});
    move(placed.left, placed.top);
}

}  // namespace velmoran
