#pragma once

// The editor's Qt window, `TForm1`: the controls of the layout, painted from the toolkit-free
// Presenter, which holds every rule. The window sends each command of the layout to
// Presenter::Run and its few events to the Presenter, and shows what the Presenter tells it
// through the Window interface.

#include <QAbstractListModel>
#include <QMainWindow>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/translation_context.h"
#include "editor/dialogs.h"
#include "editor/layout.h"
#include "editor/presenter.h"
#include "editor/window.h"
#include "platform/env.h"

class QAction;
class QButtonGroup;
class QFont;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTranslator;

namespace velmoran {

// A virtual list's rows: their count changes only through Reset, so that the view always
// hears of it; a row's text is asked for only when it is painted.
class NameListModel final : public QAbstractListModel {
  public:
    NameListModel(std::function<std::string(size_t)> rowText, QObject* parent);

    void Reset(size_t rows);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The view asks for every row's index while it lays the list out: answered without the
    // base class's round of virtual calls.
    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    std::function<std::string(size_t)> rowText_;
    int rows_ = 0;
};

// Marks the current row with a frame also while the list has no keyboard focus, so that a
// row found by a search is seen.
class CaretMarkDelegate final : public QStyledItemDelegate {
  public:
    explicit CaretMarkDelegate(QAbstractItemView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    QAbstractItemView* view_;
};

// `ListBox1`: a list of one column of text rows, all of one height, without headers or grid.
// It rests on a table view because a table keeps fixed row heights as plain numbers: a reset
// to a million rows costs well under a millisecond, where a list view lays every row out.
// Keys behave as in a list: Home and End go to the first and last row, Tab leaves the list.
class NameListView final : public QTableView {
  public:
    explicit NameListView(QWidget* parent);

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void changeEvent(QEvent* event) override;

  private:
    // Makes every row as tall as a row of text in the view's font asks for.
    void FitRowHeight();
};

class TForm1 : public QMainWindow, public Window {
    Q_OBJECT

  public:
    // `dialogs` shows the file dialogs, the error box and the questions; `env` is the file
    // layer; `settings` keeps what the editor remembers between runs (none: this run only).
    // All must outlive the window.
    explicit TForm1(Dialogs* dialogs, Env* env = Env::Default(), SettingsStore* settings = nullptr,
                    QWidget* parent = nullptr);
    ~TForm1() override;

    // The presenter behind the window: its commands, list rows and state.
    Presenter& presenter() { return *presenter_; }
    // The control of the layout's name (its `ControlLayout::name`); tests and benchmarks find
    // the controls so.
    QWidget* Control(std::string_view name) const;
    // The menu item or separator of the layout's name (its `MenuLayout::name`), or null.
    QAction* Action(std::string_view name) const;

    // Window
    size_t ListCapacity() const override;
    void ResetList(size_t rows) override;
    std::vector<size_t> SelectedRows() const override;
    void SelectRows(const std::vector<size_t>& rows) override;
    std::optional<size_t> CaretRow() const override;
    void MoveCaret(size_t row) override;
    void CheckCategory(Category category) override;
    void EnableListControls(bool enabled) override;
    void ShowPanel(Panel panel, bool visible) override;
    void SetProgress(int percent) override;
    void SetLoadPanel(const LoadPanelLook& look, const std::string& caption) override;
    std::string FieldText(Field field) const override;
    void SetFieldText(Field field, const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    bool StatusTextFits(const std::string& text) const override;
    void SetTitle(const std::string& title, const std::string& fullPath) override;
    void FocusField(Field field) override;
    void FocusList() override;
    void EnableSceneCommands(bool enabled) override;
    void SetHistoryItems(const std::string& undo, bool canUndo, const std::string& redo,
                         bool canRedo) override;
    bool WaitForUser(int milliseconds) override;
    void SetRecentScenes(const std::vector<RecentSceneItem>& items) override;
    void CheckNameCodePage(NameCodePage page) override;
    void ShowRecordView(const RecordViewModel& view) override;
    void SetLanguage(Language language) override;

    // The layout's Russian `text` of the control or menu entry `name`, as the translation in
    // use has it.
    static QString Translated(std::string_view name, std::string_view text);

  public slots:
    // The desktop ends the session (a logout, a shutdown; QGuiApplication::commitDataRequest,
    // to which the window is connected): the close that follows asks nothing, since every
    // change shown is in the recovery journal, which is offered back on the next start.
    void sessionEnding();

  signals:
    // The give-up button on the loading panel was pressed, or Enter or Esc there.
    void gaveUp();

  protected:
    // Tab and Shift+Tab go by the layout's rule (NextTabStop).
    bool focusNextPrevChild(bool next) override;
    // The arrow keys on a category button go by the layout's rule (NextCategory); the toolkit
    // would go by the buttons' places.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void CreateComponents();
    void ConnectEvents();
    QLineEdit* EditOf(Field field) const;
    QRadioButton* ButtonOf(Category category) const;
    void ReadDecimalSeparator();
    void PlaceOnItsScreen();
    // Every caption of the layout's controls and menu anew, through the translation in use.
    void Recaption();

    // Runs `command`: the presenter's, or the window's own kGiveUp.
    void Send(Command command);
    // The index in kControls of `widget` or of the control it lies in, if any.
    std::optional<size_t> ControlOf(const QWidget* widget) const;

    std::unique_ptr<Presenter> presenter_;
    // The controls the window itself works, under the layout's names.
    NameListView* ListBox1 = nullptr;
    QFrame* loadpanel = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLineEdit* find = nullptr;
    // The last items of "Функции": undo and redo, captioned by the history.
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    // The layout's controls, in the order of kControls, and the menu's items with their
    // commands.
    std::vector<QWidget*> controls_;
    std::vector<std::pair<QAction*, Command>> actions_;
    QAction* recentSeparator_ = nullptr;
    std::vector<QAction*> recentActions_;
    NameListModel* model_ = nullptr;
    QButtonGroup* categories_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    // On `loadpanel` while the editor waits for another program.
    QPushButton* giveUp_ = nullptr;
    bool gaveUp_ = false;
    bool placed_ = false;
    // Installed while the window shows English.
    std::unique_ptr<QTranslator> translator_;
    // The toolkit's own texts (the file dialog's) in Russian, where the system has them.
    std::unique_ptr<QTranslator> toolkitTranslator_;
};

// The layout's font: its first face that is installed; a monospace one where none is takes
// the platform's monospace font, never a proportional one.
QFont QtFont(LayoutFont which);
// A control of the kind ControlKind::kText: read-only lines, scrolled and never wrapped, that
// Tab leaves.
QPlainTextEdit* NewTextBox(const QString& text, QWidget* parent);

}  // namespace velmoran
