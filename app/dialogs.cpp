#include "app/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace velmoran {

QString FileDialog::nameFilter() const {
    return filterLabel_ + QStringLiteral(" (") + filterPattern_ + QStringLiteral(")");
}

bool FileDialog::Execute(QWidget* parent) {
    Files.clear();
    QStringList chosen = dialogs_->RunFileDialog(parent, *this);
    if (chosen.isEmpty())
        return false;
    FileName = chosen.first();
    Files = chosen;
    return true;
}

QStringList QtDialogs::RunFileDialog(QWidget* parent, const FileDialog& dialog) {
    // No caption, folder or default suffix of its own: the platform's defaults apply.
    QFileDialog box(parent);
    box.setNameFilter(dialog.nameFilter());
    box.setSizeGripEnabled(true);
    switch (dialog.kind()) {
        case FileDialog::Kind::kOpen:
            box.setAcceptMode(QFileDialog::AcceptOpen);
            box.setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
            break;
        case FileDialog::Kind::kOpenMany:
            box.setAcceptMode(QFileDialog::AcceptOpen);
            box.setFileMode(QFileDialog::ExistingFiles);
            break;
        case FileDialog::Kind::kSave:
            box.setAcceptMode(QFileDialog::AcceptSave);
            box.setFileMode(QFileDialog::AnyFile);
            box.setOption(QFileDialog::DontConfirmOverwrite);
            break;
    }
    if (!dialog.FileName.isEmpty())
        box.selectFile(dialog.FileName);
    if (box.exec() != QDialog::Accepted)
        return {};
    return box.selectedFiles();
}

void QtDialogs::ShowError(QWidget* parent, const QString& title, const QString& message) {
    // Application-modal, so that no window takes input until OK is pressed; the active
    // window and control come back afterwards.
    QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace velmoran
