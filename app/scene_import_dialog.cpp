// The Qt import-from-scene dialog.

#include "app/scene_import_dialog.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/layout_widgets.h"
#include "app/unit1.h"
#include "editor/layout.h"

namespace velmoran {

// Shows the rows of a SceneImportModel by category and hands the user's choice back to it. The
// constructor makes the controls from the layout table, remembers those it needs later and ends
// with ShowRows, which fills the list, restores the category's selection and sets the apply
// button. A category click gives the model the selection being left before the rows change; a
// search moves the caret only. Pressing the apply button stores the selected ranges in the model
// and then accepts, so they are there once the dialog has closed.
SceneImportDialog::SceneImportDialog(SceneImportModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("SceneImportDialog"));
    setWindowTitle(TForm1::Translated(kSceneImportTitleName, kSceneImportTitle.russian));
    setFont(QtFont(LayoutFont::kWindow));
    setFixedSize(kSceneImportWidth, kSceneImportHeight);
    controls_ = NewLayoutWidgets(
        kSceneImportControls, kSceneImportTabOrder, this,
        {.text =
             [](const ControlLayout& entry) { return TForm1::Translated(entry.name, entry.text); },
         .list =
             [this](const ControlLayout&, QWidget* in) {
                 // Sets list_ and rows_ while the controls are being made, so both are ready for
                 // the connection to the selection model and for ShowRows below.
                 list_ = NewNameList([this](size_t row) { return model_.RowText(row); }, in, rows_);
                 return list_;
             }});
    for (size_t i = 0; i < kSceneImportControls.size(); ++i) {
        const ControlLayout& entry = kSceneImportControls[i];
        QWidget* control = controls_[i];
        switch (entry.kind) {
            case ControlKind::kRadioButton: {
                // One group of their own (the same parent); a user's click or an arrow key
                // checks one, and only those reach the model.
                auto* button = static_cast<QRadioButton*>(control);
                // setChecked sends no clicked signal, so marking the model's present category does
                // not come back as a category change.
                button->setChecked(CategoryOfCommand(entry.command) == model_.category());
                // Every radio button in the table must carry a command that stands for a category,
                // as the value is taken without a check.
                const Category category = *CategoryOfCommand(entry.command);
                connect(button, &QRadioButton::clicked, this,
                        [this, category] { CategoryClick(category); });
                break;
            }
            case ControlKind::kEdit:
                // The loop keeps the last edit box and, below, the last label it meets, so the
                // table must hold one of each for find_ and count_ to be the right ones.
                find_ = static_cast<QLineEdit*>(control);
                connect(find_, &QLineEdit::textChanged, this, [this] { SearchChanged(); });
                break;
            case ControlKind::kLabel:
                count_ = static_cast<QLabel*>(control);
                break;
            case ControlKind::kButton: {
                auto* button = static_cast<QPushButton*>(control);
                // Enter presses the focused button, else "Импортировать".
                button->setAutoDefault(true);
                button->setDefault(entry.command == Command::kSceneImportApply);
                if (entry.command == Command::kSceneImportApply) {
                    apply_ = button;
                    connect(button, &QPushButton::clicked, this, [this] {
                        // The ranges are read before accept() ends the dialog, while the list
                        // still holds the selection.
                        model_.AcceptRanges(SelectedRanges());
                        accept();
                    });
                } else {
                    connect(button, &QPushButton::clicked, this, &QDialog::reject);
                }
                break;
            }
            case ControlKind::kList:
            case ControlKind::kStatusBar:
            case ControlKind::kPanel:
            case ControlKind::kProgressBar:
            case ControlKind::kText:
                break;
        }
    }
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { SelectionChanged(); });
    // Needs list_, rows_, count_ and apply_, so it runs after the loop has found them all.
    ShowRows();
    Control(kSceneImportFocus)->setFocus();
}

// Turns Qt's ranges, whose top and bottom rows are both included, into a first row and a count:
// rows 3 to 7 become {3, 5}. The order is that of the selection, not sorted by row.
RowRanges SceneImportDialog::SelectedRanges() const {
    RowRanges ranges;
    for (const QItemSelectionRange& range : list_->selectionModel()->selection()) {
        if (range.isValid())
            ranges.push_back({static_cast<size_t>(range.top()),
                              static_cast<size_t>(range.bottom() - range.top() + 1)});
    }
    return ranges;
}

void SceneImportDialog::SelectionChanged() {
    apply_->setEnabled(list_->selectionModel()->hasSelection());
}

QWidget* SceneImportDialog::Control(std::string_view name) const {
    for (size_t i = 0; i < kSceneImportControls.size(); ++i) {
        if (kSceneImportControls[i].name == name)
            return controls_[i];
    }
    return nullptr;
}

void SceneImportDialog::ShowRows() {
    // Comes first, because a reset makes earlier indexes invalid and clears the selection; the
    // indexes below belong to the new rows.
    rows_->Reset(model_.RowCount());
    count_->setText(QString::fromStdString(model_.CountText()));
    // What was selected in this category when it was left comes back, in one go; the first
    // row carries the caret, so that Shift+End selects from there.
    QItemSelection selection;
    // A range is stored as first row and count, while Qt wants its last row: first 10 with count 5
    // selects rows 10 to 14.
    for (const RowRange& range : model_.Selection())
        selection.select(rows_->index(static_cast<int>(range.first), 0),
                         rows_->index(static_cast<int>(range.first + range.count - 1), 0));
    QItemSelectionModel* selected = list_->selectionModel();
    if (!selection.isEmpty())
        selected->select(selection, QItemSelectionModel::ClearAndSelect);
    if (model_.RowCount() > 0) {
        const QModelIndex caret =
            selection.isEmpty() ? rows_->index(0, 0) : QModelIndex(selection.first().topLeft());
        // NoUpdate moves the caret and leaves the selection just restored untouched.
        selected->setCurrentIndex(caret, QItemSelectionModel::NoUpdate);
        list_->scrollTo(caret);
    }
    // A model reset clears the selection without sending selectionChanged, so the apply button is
    // brought up to date by hand, also when nothing was restored.
    SelectionChanged();
}

void SceneImportDialog::CategoryClick(Category category) {
    // SelectedRanges runs while the list still shows the old category, so the ranges are rows of
    // that one. When the model answers false, the list stays as it is.
    if (model_.CategoryClick(category, SelectedRanges()))
        ShowRows();
}

void SceneImportDialog::SearchChanged() {
    // No row from the model leaves the caret where it is. A found row becomes the caret and is
    // scrolled into view without being selected, so typing a search does not change what would be
    // imported.
    const std::optional<size_t> row = model_.SearchChanged(find_->text().toStdString());
    if (!row)
        return;
    const QModelIndex index = rows_->index(static_cast<int>(*row), 0);
    if (index == list_->currentIndex())
        return;
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    list_->scrollTo(index);
}

}  // namespace velmoran
