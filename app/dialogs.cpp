// The Qt file dialogs, error box and questions.

#include "app/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace velmoran {

namespace {

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Qt's file dialog refuses a typed name of a missing file in its multi-file mode with a box
// of its own. This one returns such names instead; opening them then fails in the command.
class TypedNamesDialog final : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

    // The chosen paths: those the dialog accepted, or the typed ones it would have refused.
    QStringList chosen() const { return typed_.isEmpty() ? selectedFiles() : typed_; }

    void accept() override {
        typed_.clear();
        const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (fileMode() != QFileDialog::ExistingFiles || edit == nullptr)
            return QFileDialog::accept();
        QStringList names;
        // Several names come in double quotes; one may come bare.
        const QString text = edit->text().trimmed();
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
        for (auto match = quoted.globalMatch(text); match.hasNext();)
            names.append(match.next().captured(1));
        if (names.isEmpty() && !text.isEmpty())
            names.append(text);
        QStringList paths;
        bool missing = false;
        for (const QString& name : names) {
            const QFileInfo info(QDir(directory()).filePath(name));
            missing = missing || !info.exists();
            paths.append(info.absoluteFilePath());
        }
        if (!missing)
            return QFileDialog::accept();
        typed_ = paths;
        QDialog::accept();
    }

  private:
    QStringList typed_;
};

}  // namespace

std::vector<std::string> QtDialogs::RunFileDialog(const FileDialogRequest& request) {
    // No caption and no default suffix of its own.
    TypedNamesDialog box(parent_);
    box.setObjectName(Text(request.name));
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setNameFilter(Text(request.filterLabel) + QStringLiteral(" (") +
                      Text(request.filterPattern) + QStringLiteral(")"));
    box.setSizeGripEnabled(true);
    switch (request.kind) {
        case FileDialogKind::kOpen:
            box.setAcceptMode(QFileDialog::AcceptOpen);
            box.setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
            break;
        case FileDialogKind::kOpenMany:
            box.setAcceptMode(QFileDialog::AcceptOpen);
            box.setFileMode(QFileDialog::ExistingFiles);
            break;
        case FileDialogKind::kSave:
            box.setAcceptMode(QFileDialog::AcceptSave);
            box.setFileMode(QFileDialog::AnyFile);
            box.setOption(QFileDialog::DontConfirmOverwrite);
            break;
    }
    if (!request.folder.empty())
        box.setDirectory(Text(request.folder));
    if (!request.fileName.empty())
        box.selectFile(Text(request.fileName));
    if (box.exec() != QDialog::Accepted)
        return {};
    std::vector<std::string> files;
    for (const QString& file : box.chosen())
        files.push_back(file.toStdString());
    return files;
}

void QtDialogs::ShowError(const std::string& title, const std::string& message) {
    // Application-modal, so that no window takes input until OK is pressed; the active
    // window and control come back afterwards.
    QMessageBox box(QMessageBox::Critical, Text(title), Text(message), QMessageBox::Ok, parent_);
    box.setObjectName(QStringLiteral("errorbox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

UnsavedChoice QtDialogs::AskUnsaved(const std::string& title, const std::string& question,
                                    const UnsavedButtons& buttons) {
    QMessageBox box(QMessageBox::Warning, Text(title), Text(question), QMessageBox::NoButton,
                    parent_);
    box.setObjectName(QStringLiteral("unsavedbox"));
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* save = box.addButton(Text(buttons.save), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(Text(buttons.discard), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(Text(buttons.cancel), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return UnsavedChoice::kSave;
    if (box.clickedButton() == discard)
        return UnsavedChoice::kDiscard;
    return UnsavedChoice::kCancel;
}

bool QtDialogs::AskOverwrite(const std::string& title, const std::string& question,
                             const OverwriteButtons& buttons) {
    QMessageBox box(QMessageBox::Warning, Text(title), Text(question), QMessageBox::NoButton,
                    parent_);
    box.setObjectName(QStringLiteral("overwritebox"));
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* overwrite = box.addButton(Text(buttons.overwrite), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(Text(buttons.cancel), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == overwrite;
}

}  // namespace velmoran
