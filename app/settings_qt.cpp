// The editor's settings kept by QSettings.

#include "app/settings_qt.h"

#include "platform/error.h"

namespace velmoran {

QtSettingsStore::QtSettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Velmoran"),
                                            QStringLiteral("velmoran"))) {}

QtSettingsStore::QtSettingsStore(const QString& path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

std::optional<std::string> QtSettingsStore::Read(const std::string& key) {
    if (settings_->status() != QSettings::NoError)
        throw Error("The settings cannot be read");
    const QVariant value = settings_->value(QString::fromStdString(key));
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        throw Error("A setting is no text");
    return value.toString().toStdString();
}

void QtSettingsStore::Write(const std::string& key, const std::string& value) {
    if (!settings_->isWritable())
        throw Error("The settings cannot be written");
    settings_->setValue(QString::fromStdString(key), QString::fromStdString(value));
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        throw Error("The settings cannot be written");
}

}  // namespace velmoran
