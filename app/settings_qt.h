#pragma once

// The editor's settings through QSettings: an INI file in the user's configuration folder
// (on Linux $XDG_CONFIG_HOME/Velmoran/velmoran.ini, else ~/.config/Velmoran/velmoran.ini).

#include <QSettings>

#include <memory>

#include "editor/settings.h"

namespace velmoran {

class QtSettingsStore final : public SettingsStore {
  public:
    // The user's own store.
    QtSettingsStore();
    // A store in the INI file at `path` (for tests).
    explicit QtSettingsStore(const QString& path);

    // A value that is no text, or a store that cannot be read, throws.
    std::optional<std::string> Read(const std::string& key) override;
    // A store that cannot be written throws.
    void Write(const std::string& key, const std::string& value) override;

  private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace velmoran
