// The Qt apply-mod dialog.

#include "app/mod_merge_dialog.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/unit1.h"
#include "editor/layout.h"

namespace velmoran {

namespace {

QString ToText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr Category kCategories[] = {Category::kObjects, Category::kDefinitions,
                                    Category::kInitScripts, Category::kOther};

}  // namespace

QtModMergeDialog::QtModMergeDialog(ModMergeDialog& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
    setObjectName(ToText(kModMergeTitleName));
    setWindowTitle(ToText(kModMergeTitle.In(dialog_.language())));
    setFont(QtFont(LayoutFont::kWindow));
    setFixedSize(kModMergeWidth, kModMergeHeight);
    // A label's access key gives the focus to the control after it.
    QLabel* wantsBuddy = nullptr;
    for (const ControlLayout& entry : kModMergeControls) {
        const QString text = ToText(TextIn(entry, dialog_.language()));
        QWidget* control = nullptr;
        switch (entry.kind) {
            case ControlKind::kLabel:
                control = new QLabel(text, this);
                break;
            case ControlKind::kEdit: {
                auto* field = new QLineEdit(this);
                connect(field, &QLineEdit::editingFinished, this, [this] { ReadSources(); });
                control = field;
                break;
            }
            case ControlKind::kList:
                conflicts_ = new NameListView(this);
                rows_ = new NameListModel([this](size_t row) { return dialog_.ConflictRow(row); },
                                          conflicts_);
                conflicts_->setModel(rows_);
                conflicts_->setItemDelegate(new CaretMarkDelegate(conflicts_));
                control = conflicts_;
                break;
            case ControlKind::kButton: {
                auto* button = new QPushButton(text, this);
                // Enter presses the focused button, else "Применить": never "Применить" from
                // "Отмена".
                button->setAutoDefault(true);
                button->setDefault(entry.command == Command::kModApply);
                connect(button, &QPushButton::clicked, this,
                        [this, command = entry.command] { Press(command); });
                control = button;
                break;
            }
            case ControlKind::kRadioButton:
            case ControlKind::kStatusBar:
            case ControlKind::kPanel:
            case ControlKind::kProgressBar:
            case ControlKind::kText:
                control = new QWidget(this);
                break;
        }
        control->setObjectName(ToText(entry.name));
        control->setGeometry(entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height);
        control->setFont(QtFont(entry.font));
        if (wantsBuddy != nullptr)
            wantsBuddy->setBuddy(control);
        wantsBuddy = entry.kind == ControlKind::kLabel && entry.text.find('&') != entry.text.npos
                         ? static_cast<QLabel*>(control)
                         : nullptr;
        controls_.push_back(control);
    }
    modField_ = static_cast<QLineEdit*>(Control("ModScene"));
    originalField_ = static_cast<QLineEdit*>(Control("ModOriginal"));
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
    for (size_t i = 1; i < kModMergeTabOrder.size(); ++i)
        QWidget::setTabOrder(controls_[kModMergeTabOrder[i - 1]], controls_[kModMergeTabOrder[i]]);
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
        if (!(mod ? dialog_.BrowseMod() : dialog_.BrowseOriginal()))
            return;
        (mod ? modField_ : originalField_)
            ->setText(QString::fromStdString(mod ? dialog_.modPath() : dialog_.originalPath()));
        ReadSources();
    } else if (command == Command::kModKeepMine || command == Command::kModTakeOthers) {
        SetSelectedSides(command == Command::kModKeepMine ? MergeSide::kMine : MergeSide::kOthers);
    } else if (command == Command::kModApply) {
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

void QtModMergeDialog::ShowModel() {
    const ModMergeModel* model = dialog_.model();
    for (size_t i = 0; i < changes_.size(); ++i) {
        changes_[i]->setText(model ? QString::fromStdString(model->ChangesText(kCategories[i]))
                                   : QString());
    }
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
    QModelIndexList rows = conflicts_->selectionModel()->selectedRows();
    if (rows.isEmpty() && conflicts_->currentIndex().isValid())
        rows.push_back(conflicts_->currentIndex());
    for (const QModelIndex& index : rows)
        model->SetSide(static_cast<size_t>(index.row()), side);
    conflicts_->viewport()->update();
}

}  // namespace velmoran
