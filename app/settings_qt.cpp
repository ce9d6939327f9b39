// The editor's settings kept by QSettings.

#include "app/settings_qt.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/utf8.h"

namespace velmoran {
namespace {

bool IsUtf8(const std::string& text) {
    char32_t c = 0;
    for (size_t i = 0; i < text.size();) {
        if (!NextUtf8(text, i, c))
            return false;
    }
    return true;
}

}  // namespace

namespace {

// The INI file's path as the file layer takes it.
std::string LocalPath(const QString& path) {
#ifdef _WIN32
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

}  // namespace

QtSettingsStore::QtSettingsStore() {
    // Where QSettings keeps the user's INI file, looked at before QSettings reads it.
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Velmoran/velmoran.ini");
    if (!MayBeRead(file))
        return;
    settings_ = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Velmoran"), QStringLiteral("velmoran"));
    KeepWhatADamagedFileHolds();
}

QtSettingsStore::QtSettingsStore(const QString& path) {
    if (!MayBeRead(path))
        return;
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
    KeepWhatADamagedFileHolds();
}

bool QtSettingsStore::MayBeRead(const QString& path) {
    // QSettings reads its file as it is made: a pipe or a device in the file's place is set
    // aside first, since a read of it would wait for ever. Where it cannot be, the store is
    // left alone this run.
    if (SetAsideUnlessPlainFile(LocalPath(path)))
        return true;
    readOnly_ = true;
    unreadable_ = true;
    return false;
}

void QtSettingsStore::KeepWhatADamagedFileHolds() {
    // The file is read at the first look at its entries, and only then has its status.
    const QStringList keys = settings_->allKeys();
    if (settings_->status() != QSettings::FormatError)
        return;
    // The file as it was stays beside it; unless it can, nothing is written over it.
    const QString path = settings_->fileName();
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (!QFile::copy(path, aside)) {
        readOnly_ = true;
        return;
    }
    // Every entry the reading could take is written into a clean file in its place.
    std::vector<std::pair<QString, QVariant>> entries;
    for (const QString& key : keys)
        entries.emplace_back(key, settings_->value(key));
    settings_.reset();
    QFile::remove(path);
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
    for (const auto& [key, value] : entries)
        settings_->setValue(key, value);
    settings_->sync();
}

std::optional<std::string> QtSettingsStore::Read(const std::string& key) {
    if (unreadable_ || settings_->status() == QSettings::AccessError)
        throw Error("The settings cannot be read");
    const QVariant value = settings_->value(QString::fromStdString(key));
    if (!value.isValid())
        return std::nullopt;
    // Text that is no UTF-8 (a path's bytes) is kept as bytes.
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    if (value.typeId() != QMetaType::QString)
        throw Error("A setting is no text");
    return value.toString().toStdString();
}

void QtSettingsStore::Write(const std::string& key, const std::string& value) {
    if (readOnly_ || !settings_->isWritable())
        throw Error("The settings cannot be written");
    if (IsUtf8(value)) {
        settings_->setValue(QString::fromStdString(key), QString::fromStdString(value));
    } else {
        settings_->setValue(QString::fromStdString(key),
                            QByteArray(value.data(), static_cast<qsizetype>(value.size())));
    }
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        throw Error("The settings cannot be written");
}

}  // namespace velmoran
