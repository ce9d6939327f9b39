#pragma once

// The import-from-scene dialog of the Qt window: its controls made from kSceneImportControls,
// its events forwarded to the SceneImportModel, which holds every rule.

#include <QDialog>

#include <string_view>
#include <vector>

#include "editor/scene_import_model.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmoran {

class NameListModel;
class NameListView;

class SceneImportDialog final : public QDialog {
  public:
    SceneImportDialog(SceneImportModel& model, QWidget* parent);

    // The control of the layout's name (kSceneImportControls), or null.
    QWidget* Control(std::string_view name) const;

  private:
    void CategoryClick(Category category);
    void SearchChanged();
    void ShowRows();
    // The rows selected now, as ranges (a million rows are one range, read at once).
    RowRanges SelectedRanges() const;
    // "Импортировать" can be pressed while a row is selected.
    void SelectionChanged();

    SceneImportModel& model_;
    std::vector<QWidget*> controls_;  // in the order of kSceneImportControls
    NameListView* list_ = nullptr;
    NameListModel* rows_ = nullptr;
    QLineEdit* find_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* apply_ = nullptr;
};

}  // namespace velmoran
