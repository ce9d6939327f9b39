// The Qt apply-mod dialog.

#include "app/mod_merge_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/unit1.h"
#include "editor/layout.h"

namespace velmoran {

namespace {

constexpr Category kCategories[] = {Category::kObjects, Category::kDefinitions,
                                    Category::kInitScripts, Category::kOther};

}  // namespace

QtModMergeDialog::QtModMergeDialog(ModMergeDialog& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("ModMergeDialog"));
    setWindowTitle(Say("Применить мод", "Apply Mod"));
    setFont(QtFont(LayoutFont::kWindow));
    resize(520, 460);

    auto* files = new QGridLayout;
    auto* modLabel = new QLabel(Say("&Сцена мода:", "&Mod's scene:"), this);
    modField_ = new QLineEdit(QString::fromStdString(dialog_.modPath()), this);
    modField_->setObjectName(QStringLiteral("ModScene"));
    modLabel->setBuddy(modField_);
    browseMod_ = new QPushButton(Say("Обзор...", "Browse..."), this);
    browseMod_->setObjectName(QStringLiteral("ModBrowse"));
    auto* originalLabel =
        new QLabel(Say("&Оригинал, из которого сделан мод:", "&Original the mod was made from:"),
                   this);
    originalField_ = new QLineEdit(QString::fromStdString(dialog_.originalPath()), this);
    originalField_->setObjectName(QStringLiteral("ModOriginal"));
    originalLabel->setBuddy(originalField_);
    browseOriginal_ = new QPushButton(Say("Обзор...", "Browse..."), this);
    browseOriginal_->setObjectName(QStringLiteral("ModOriginalBrowse"));
    files->addWidget(modLabel, 0, 0, 1, 2);
    files->addWidget(modField_, 1, 0);
    files->addWidget(browseMod_, 1, 1);
    files->addWidget(originalLabel, 2, 0, 1, 2);
    files->addWidget(originalField_, 3, 0);
    files->addWidget(browseOriginal_, 3, 1);

    auto* changes = new QVBoxLayout;
    for (size_t i = 0; i < changes_.size(); ++i) {
        changes_[i] = new QLabel(this);
        changes_[i]->setObjectName(QStringLiteral("ModChanges%1").arg(i));
        changes->addWidget(changes_[i]);
    }

    auto* conflictsLabel = new QLabel(Say("&Конфликты:", "&Conflicts:"), this);
    conflicts_ = new NameListView(this);
    conflicts_->setObjectName(QStringLiteral("ModConflicts"));
    rows_ = new NameListModel(
        [this](size_t row) -> std::string {
            const ModMergeModel* model = dialog_.model();
            if (model == nullptr)
                return {};
            const bool mine = model->side(row) == MergeSide::kMine;
            const QString side = mine ? Say("[эта сцена] ", "[this scene] ")
                                      : Say("[мод] ", "[the mod] ");
            return side.toStdString() + model->ConflictText(row);
        },
        conflicts_);
    conflicts_->setModel(rows_);
    conflicts_->setItemDelegate(new CaretMarkDelegate(conflicts_));
    conflictsLabel->setBuddy(conflicts_);
    keepMine_ = new QPushButton(Say("Оставить &эту сцену", "Keep &this scene"), this);
    keepMine_->setObjectName(QStringLiteral("ModKeepMine"));
    takeOthers_ = new QPushButton(Say("Взять из &мода", "Take from the &mod"), this);
    takeOthers_->setObjectName(QStringLiteral("ModTakeOthers"));
    auto* sides = new QHBoxLayout;
    sides->addWidget(keepMine_);
    sides->addWidget(takeOthers_);
    sides->addStretch();

    apply_ = new QPushButton(Say("Применить", "Apply"), this);
    apply_->setObjectName(QStringLiteral("ModApply"));
    cancel_ = new QPushButton(Say("Отмена", "Cancel"), this);
    cancel_->setObjectName(QStringLiteral("ModCancel"));
    // Enter presses the focused button, else "Применить": never "Применить" from "Отмена".
    for (QPushButton* button : {browseMod_, browseOriginal_, keepMine_, takeOthers_, cancel_})
        button->setAutoDefault(true);
    apply_->setAutoDefault(true);
    apply_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(files);
    layout->addLayout(changes);
    layout->addWidget(conflictsLabel);
    layout->addWidget(conflicts_, 1);
    layout->addLayout(sides);
    layout->addLayout(buttons);

    connect(browseMod_, &QPushButton::clicked, this, [this] {
        if (dialog_.BrowseMod()) {
            tried_ = {};
            modField_->setText(QString::fromStdString(dialog_.modPath()));
            ReadSources();
        }
    });
    connect(browseOriginal_, &QPushButton::clicked, this, [this] {
        if (dialog_.BrowseOriginal()) {
            tried_ = {};
            originalField_->setText(QString::fromStdString(dialog_.originalPath()));
            ReadSources();
        }
    });
    connect(modField_, &QLineEdit::editingFinished, this, [this] { ReadSources(); });
    connect(originalField_, &QLineEdit::editingFinished, this, [this] { ReadSources(); });
    connect(keepMine_, &QPushButton::clicked, this, [this] { SetSelectedSides(MergeSide::kMine); });
    connect(takeOthers_, &QPushButton::clicked, this,
            [this] { SetSelectedSides(MergeSide::kOthers); });
    connect(apply_, &QPushButton::clicked, this, [this] { ApplyClick(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    QWidget::setTabOrder(modField_, browseMod_);
    QWidget::setTabOrder(browseMod_, originalField_);
    QWidget::setTabOrder(originalField_, browseOriginal_);
    QWidget::setTabOrder(browseOriginal_, conflicts_);
    QWidget::setTabOrder(conflicts_, keepMine_);
    QWidget::setTabOrder(keepMine_, takeOthers_);
    QWidget::setTabOrder(takeOthers_, apply_);
    QWidget::setTabOrder(apply_, cancel_);
    ShowModel();
    modField_->setFocus();
}

QString QtModMergeDialog::Say(const char* russian, const char* english) const {
    return QString::fromUtf8(dialog_.language() == Language::kEnglish ? english : russian);
}

void QtModMergeDialog::ReadSources() {
    dialog_.SetModPath(modField_->text().toStdString());
    dialog_.SetOriginalPath(originalField_->text().toStdString());
    std::pair<std::string, std::string> paths{dialog_.modPath(), dialog_.originalPath()};
    if (dialog_.model() == nullptr && !paths.first.empty() && !paths.second.empty() &&
        paths != tried_) {
        tried_ = std::move(paths);
        dialog_.Read();
    }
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

void QtModMergeDialog::ApplyClick() {
    // Fields typed but not yet read are read first; what they hold is shown before anything
    // is applied.
    const bool wasRead = dialog_.model() != nullptr;
    ReadSources();
    if (dialog_.model() != nullptr && wasRead)
        accept();
}

}  // namespace velmoran
