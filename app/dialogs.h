#pragma once

// The boxes the editor shows besides its window: three file dialogs and the error box. The
// window talks to them only through `Dialogs`, so that tests can answer them from a script.

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace velmoran {

class Dialogs;

// A file dialog as a component of the window. It keeps its state between uses the way the
// window's commands rely on: `FileName` starts with the name of the last use and is set to
// the (first) chosen file on confirm; a cancel leaves it as it was. `Files` is emptied at the
// start of every use and filled only on confirm.
class FileDialog : public QObject {
  public:
    enum class Kind {
        kOpen,      // one file; the name need not exist
        kOpenMany,  // several files at once
        kSave,      // one file; no question before replacing a file; no default extension
    };

    // `owner` deletes the dialog with itself, as a window does with its components.
    FileDialog(const QString& name, Kind kind, QString filterLabel, QString filterPattern,
               Dialogs* dialogs, QObject* owner)
        : QObject(owner),
          kind_(kind),
          filterLabel_(std::move(filterLabel)),
          filterPattern_(std::move(filterPattern)),
          dialogs_(dialogs) {
        setObjectName(name);
    }

    // Shows the dialog (modal) over `parent`; true when the user confirmed.
    bool Execute(QWidget* parent);

    Kind kind() const { return kind_; }
    const QString& filterLabel() const { return filterLabel_; }
    const QString& filterPattern() const { return filterPattern_; }
    // The filter as Qt's file dialog takes it: "label (pattern)".
    QString nameFilter() const;

    QString FileName;
    QStringList Files;

  private:
    Kind kind_;
    QString filterLabel_;
    QString filterPattern_;
    Dialogs* dialogs_;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // Shows `dialog`, proposing dialog.FileName. Returns the chosen full paths in the order
    // the dialog lists them (one for kOpen and kSave), or nothing when cancelled.
    virtual QStringList RunFileDialog(QWidget* parent, const FileDialog& dialog) = 0;

    // The modal error box: `title`, the stop icon, `message` and one OK button.
    virtual void ShowError(QWidget* parent, const QString& title, const QString& message) = 0;
};

// The real boxes: Qt's file dialogs and a critical QMessageBox.
class QtDialogs final : public Dialogs {
  public:
    QStringList RunFileDialog(QWidget* parent, const FileDialog& dialog) override;
    void ShowError(QWidget* parent, const QString& title, const QString& message) override;
};

}  // namespace velmoran
