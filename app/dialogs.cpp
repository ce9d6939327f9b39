// The Qt file dialogs, error box and questions.

#include "app/dialogs.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "app/mod_merge_dialog.h"
#include "app/scene_import_dialog.h"
#include "platform/utf8.h"

namespace velmoran {

namespace {

// Text from the editor: UTF-8, where only a path's bytes may be no UTF-8; those show as
// "\xHH".
QString QText(const std::string& utf8) {
    return QString::fromStdString(ShowInvalidUtf8(utf8));
}

// A path's bytes for the dialog, and back, in the system's encoding of file names.
QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}
std::string PathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// One button of a question box: its caption and the role it plays there.
struct QuestionButton {
    const std::string& caption;
    QMessageBox::ButtonRole role;
};

// Asks `question` in a modal warning box named `name` with `buttons` in this order; Enter
// presses `defaultButton`, Esc and closing the box `escapeButton`. Returns the index of the
// button pressed.
size_t Ask(QWidget* parent, const char* name, const std::string& title, const std::string& question,
           std::initializer_list<QuestionButton> buttons, size_t defaultButton,
           size_t escapeButton) {
    QMessageBox box(QMessageBox::Warning, QText(title), QText(question), QMessageBox::NoButton,
                    parent);
    box.setObjectName(QString::fromLatin1(name));
    box.setWindowModality(Qt::ApplicationModal);
    std::vector<QPushButton*> added;
    for (const QuestionButton& button : buttons)
        added.push_back(box.addButton(QText(button.caption), button.role));
    box.setDefaultButton(added.at(defaultButton));
    box.setEscapeButton(added.at(escapeButton));
    box.exec();
    const auto pressed = std::find(added.begin(), added.end(), box.clickedButton());
    return pressed == added.end() ? escapeButton : static_cast<size_t>(pressed - added.begin());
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
    box.setObjectName(QText(request.name));
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setNameFilter(QText(request.filterLabel) + QStringLiteral(" (") +
                      QText(request.filterPattern) + QStringLiteral(")"));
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
        case FileDialogKind::kFolder:
            box.setAcceptMode(QFileDialog::AcceptOpen);
            box.setFileMode(QFileDialog::Directory);
            box.setOption(QFileDialog::ShowDirsOnly);
            break;
    }
    if (!request.folder.empty())
        box.setDirectory(PathText(request.folder));
    if (!request.fileName.empty() && request.kind != FileDialogKind::kFolder)
        box.selectFile(PathText(request.fileName));
    if (box.exec() != QDialog::Accepted)
        return {};
    std::vector<std::string> files;
    for (const QString& file : box.chosen())
        files.push_back(PathBytes(file));
    return files;
}

void QtDialogs::ShowError(const std::string& title, const std::string& message,
                          const std::string& details) {
    // Application-modal, so that no window takes input until OK is pressed; the active
    // window and control come back afterwards.
    QMessageBox box(QMessageBox::Critical, QText(title), QText(message), QMessageBox::Ok, parent_);
    box.setObjectName(QStringLiteral("errorbox"));
    if (!details.empty())
        box.setDetailedText(QText(details));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

UnsavedChoice QtDialogs::AskUnsaved(const std::string& title, const std::string& question,
                                    const UnsavedButtons& buttons) {
    constexpr UnsavedChoice kChoices[] = {UnsavedChoice::kSave, UnsavedChoice::kDiscard,
                                          UnsavedChoice::kCancel};
    return kChoices[Ask(parent_, "unsavedbox", title, question,
                        {{buttons.save, QMessageBox::AcceptRole},
                         {buttons.discard, QMessageBox::DestructiveRole},
                         {buttons.cancel, QMessageBox::RejectRole}},
                        0, 2)];
}

bool QtDialogs::AskOverwrite(const std::string& title, const std::string& question,
                             const OverwriteButtons& buttons) {
    // Enter keeps the file as it is.
    return Ask(parent_, "overwritebox", title, question,
               {{buttons.confirm, QMessageBox::AcceptRole},
                {buttons.cancel, QMessageBox::RejectRole}},
               1, 1) == 0;
}

ExistingFilesChoice QtDialogs::AskExistingFiles(const std::string& title,
                                                const std::string& question,
                                                const ExistingFilesButtons& buttons) {
    constexpr ExistingFilesChoice kChoices[] = {
        ExistingFilesChoice::kReplace, ExistingFilesChoice::kSkip, ExistingFilesChoice::kCancel};
    return kChoices[Ask(parent_, "existingbox", title, question,
                        {{buttons.replace, QMessageBox::DestructiveRole},
                         {buttons.skip, QMessageBox::AcceptRole},
                         {buttons.cancel, QMessageBox::RejectRole}},
                        1, 2)];
}

bool QtDialogs::RunModMerge(ModMergeDialog& dialog) {
    QtModMergeDialog box(dialog, parent_);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QDialog::Accepted && dialog.model() != nullptr;
}

bool QtDialogs::RunSceneImport(SceneImportModel& model) {
    SceneImportDialog dialog(model, parent_);
    dialog.setWindowModality(Qt::ApplicationModal);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace velmoran
