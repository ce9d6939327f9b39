// The Qt apply-mod dialog.

#include "app/mod_merge_dialog.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/layout_widgets.h"
#include "app/unit1.h"
#include "editor/layout.h"

namespace velmoran {

namespace {

// Builds the apply-mod dialog from a layout table and passes what the user does to the
// ModMergeDialog it was given, which holds the paths and the merge model. The constructor makes
// the controls, wires them and fills them. After that a browse, a finished edit or an apply goes
// to the ModMergeDialog first, and ShowModel then redraws the labels, the conflict list and the
// side buttons from its model. Changing sides writes straight into the model and only repaints the
// list. The model pointer may be null, and each method that uses it copes with that.
QString ToText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Position i here belongs to the label named "ModChanges" plus i, so the order must match the
// layout's names and the count must match changes_. Label "ModChanges2", for one, shows the
// changes of kInitScripts.
constexpr Category kCategories[] = {Category::kObjects, Category::kDefinitions,
                                    Category::kInitScripts, Category::kOther};

}  // namespace

QtModMergeDialog::QtModMergeDialog(ModMergeDialog& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
    setObjectName(ToText(kModMergeTitleName));
    setWindowTitle(ToText(kModMergeTitle.In(dialog_.language())));
    setFont(QtFont(LayoutFont::kWindow));
    setFixedSize(kModMergeWidth, kModMergeHeight);
    controls_ = NewLayoutWidgets(
        kModMergeControls, kModMergeTabOrder, this,
        {.text =
             [this](const ControlLayout& entry) {
                 return ToText(TextIn(entry, dialog_.language()));
             },
         .list =
             [this](const ControlLayout&, QWidget* in) {
                 // Runs inside NewLayoutWidgets, so conflicts_ and rows_ are both set before the
                 // constructor goes on. The row text is asked for through dialog_ at each call, so
                 // it follows a model that is replaced later.
                 conflicts_ = NewNameList([this](size_t row) { return dialog_.ConflictRow(row); },
                                          in, rows_);
                 return conflicts_;
             }});
    // controls_ has the order of kModMergeControls, so one index serves both. The static_casts
    // below rest on each entry's kind matching the widget made for it.
    for (size_t i = 0; i < kModMergeControls.size(); ++i) {
        const ControlLayout& entry = kModMergeControls[i];
        QWidget* control = controls_[i];
        switch (entry.kind) {
            case ControlKind::kLabel:
                // A label's access key gives the focus to the control after it.
                if (HasAccessKey(entry) && i + 1 < controls_.size())
                    static_cast<QLabel*>(control)->setBuddy(controls_[i + 1]);
                break;
            case ControlKind::kEdit:
                // QLineEdit sends editingFinished on Enter or when the focus leaves the field, not
                // on each keystroke, so the sources are not read while a path is half typed.
                connect(static_cast<QLineEdit*>(control), &QLineEdit::editingFinished, this,
                        [this] { ReadSources(); });
                break;
            case ControlKind::kButton: {
                auto* button = static_cast<QPushButton*>(control);
                // Enter presses the focused button, else "Применить": never "Применить" from
                // "Отмена".
                button->setAutoDefault(true);
                button->setDefault(entry.command == Command::kModApply);
                connect(button, &QPushButton::clicked, this,
                        [this, command = entry.command] { Press(command); });
                break;
            }
            case ControlKind::kList:
            case ControlKind::kRadioButton:
            case ControlKind::kStatusBar:
            case ControlKind::kPanel:
            case ControlKind::kProgressBar:
            case ControlKind::kText:
                break;
        }
    }
    modField_ = static_cast<QLineEdit*>(Control("ModScene"));
    originalField_ = static_cast<QLineEdit*>(Control("ModOriginal"));
    // Text set from code sends no editingFinished, so filling the fields here reads nothing;
    // ShowModel below shows whatever the ModMergeDialog already holds.
    modField_->setText(QString::fromStdString(dialog_.modPath()));
    originalField_->setText(QString::fromStdString(dialog_.originalPath()));
    browseMod_ = static_cast<QPushButton*>(Control("ModBrowse"));
    browseOriginal_ = static_cast<QPushButton*>(Control("ModOriginalBrowse"));
    for (size_t i = 0; i < changes_.size(); ++i)
        changes_[i] = findChild<QLabel*>(QStringLiteral("ModChanges%1").arg(i));
    keepMine_ = static_cast<QPushButton*>(Control("ModKeepMine"));
    takeOthers_ = static_cast<QPushButton*>(Control("ModTakeOthers"));
    apply_ = static_cast<QPushButton*>(Control("ModApply"));
    cancel_ = static_cast<QPushButton*>(Control("ModCancel"));
    // Comes after every pointer above is set, as it writes to the labels, the list and both side
    // buttons.
    ShowModel();
    Control(kModMergeFocus)->setFocus();
}

QWidget* QtModMergeDialog::Control(std::string_view name) const {
    for (size_t i = 0; i < kModMergeControls.size(); ++i) {
        if (kModMergeControls[i].name == name)
            return controls_[i];
    }
    return nullptr;
}

void QtModMergeDialog::Press(Command command) {
    if (command == Command::kModBrowse || command == Command::kModOriginalBrowse) {
        const bool mod = command == Command::kModBrowse;
        // False from the browse call leaves the fields and the model as they are.
        if (!(mod ? dialog_.BrowseMod() : dialog_.BrowseOriginal()))
            return;
        (mod ? modField_ : originalField_)
            ->setText(QString::fromStdString(mod ? dialog_.modPath() : dialog_.originalPath()));
        // setText does not count as a finished edit, so the sources have to be read explicitly
        // after a browse.
        ReadSources();
    } else if (command == Command::kModKeepMine || command == Command::kModTakeOthers) {
        SetSelectedSides(command == Command::kModKeepMine ? MergeSide::kMine : MergeSide::kOthers);
    } else if (command == Command::kModApply) {
        // The fields' present text goes along with the press. The answer is kept while ShowModel
        // runs, so the dialog shows the resulting model whether or not it then closes; false keeps
        // it open.
        const bool applies = dialog_.ApplyPressed(modField_->text().toStdString(),
                                                  originalField_->text().toStdString());
        ShowModel();
        if (applies)
            accept();
    } else if (command == Command::kModCancel) {
        reject();
    }
}

void QtModMergeDialog::ReadSources() {
    dialog_.FieldsEdited(modField_->text().toStdString(), originalField_->text().toStdString());
    ShowModel();
}

// Brings every model-dependent control in line with dialog_.model(). A null model gives empty
// change labels, an empty list and disabled side buttons; a model without conflicts still shows
// its changes.
void QtModMergeDialog::ShowModel() {
    const ModMergeModel* model = dialog_.model();
    for (size_t i = 0; i < changes_.size(); ++i) {
        changes_[i]->setText(model ? QString::fromStdString(model->ChangesText(kCategories[i]))
                                   : QString());
    }
    // Resetting the rows also clears the list's selection and current row, so a choice made before
    // this call is lost. That is why the first conflict is selected again below.
    rows_->Reset(model ? model->ConflictCount() : 0);
    const bool any = model != nullptr && model->ConflictCount() > 0;
    keepMine_->setEnabled(any);
    takeOthers_->setEnabled(any);
    if (any && !conflicts_->currentIndex().isValid())
        conflicts_->selectionModel()->setCurrentIndex(rows_->index(0, 0),
                                                      QItemSelectionModel::ClearAndSelect);
}

void QtModMergeDialog::SetSelectedSides(MergeSide side) {
    ModMergeModel* model = dialog_.model();
    if (model == nullptr)
        return;
    // The side goes to every selected row; with nothing selected, the current row stands in, so a
    // press still acts on the row the user is at.
    QModelIndexList rows = conflicts_->selectionModel()->selectedRows();
    if (rows.isEmpty() && conflicts_->currentIndex().isValid())
        rows.push_back(conflicts_->currentIndex());
    for (const QModelIndex& index : rows)
        model->SetSide(static_cast<size_t>(index.row()), side);
    // SetSide changes the model without telling the Qt list, and the list asks for row text only
    // when it paints, so a repaint is needed to show the new sides.
    conflicts_->viewport()->update();
}

}  // namespace velmoran
