#pragma once

// The apply-mod dialog of the Qt window: the mod's scene and its original (a file field and a
// browse button each), what the mod changes per category, its conflicts in a virtual list each
// with its side, "Применить" and "Отмена". Its events go to the ModMergeDialog, which reads the
// sources and holds the sides.

#include <QDialog>

#include <array>
#include <string_view>
#include <vector>

#include "editor/layout.h"
#include "editor/mod_merge_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmoran {

class NameListModel;
class NameListView;

class QtModMergeDialog final : public QDialog {
  public:
    QtModMergeDialog(ModMergeDialog& dialog, QWidget* parent);

    // The control of the layout's name (kModMergeControls), or null.
    QWidget* Control(std::string_view name) const;

  private:
    // A button of the dialog pressed.
    void Press(Command command);
    // Reads the sources named in the fields, once both are filled; shows what was read.
    void ReadSources();
    void ShowModel();
    void SetSelectedSides(MergeSide side);

    ModMergeDialog& dialog_;
    std::vector<QWidget*> controls_;  // in the order of kModMergeControls
    QLineEdit* modField_ = nullptr;
    QLineEdit* originalField_ = nullptr;
    QPushButton* browseMod_ = nullptr;
    QPushButton* browseOriginal_ = nullptr;
    std::array<QLabel*, 4> changes_{};
    NameListView* conflicts_ = nullptr;
    NameListModel* rows_ = nullptr;
    QPushButton* keepMine_ = nullptr;
    QPushButton* takeOthers_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace velmoran
