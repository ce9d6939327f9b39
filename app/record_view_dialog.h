#pragma once

// The record view in Qt: a modal window over the main one that shows what a RecordViewModel holds
// (its title, its properties, its hex dump as a virtual list in a monospace font) and copies
// the dump. Esc or the close button closes it; Tab reaches every part.

#include <QDialog>

#include <string_view>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace velmoran {

class RecordViewModel;

class RecordViewDialog final : public QDialog {
    Q_OBJECT

  public:
    // `view` must outlive the dialog.
    RecordViewDialog(const RecordViewModel& view, QWidget* parent);

    // The control of the layout's name (kRecordViewControls), or null.
    QWidget* Control(std::string_view name) const;

  private:
    // The dump's virtual list.
    QTableView* NewDump(const RecordViewModel& view);

    const RecordViewModel& view_;
    std::vector<QWidget*> controls_;  // in the order of kRecordViewControls
    QPlainTextEdit* properties_ = nullptr;
    QTableView* dump_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace velmoran
