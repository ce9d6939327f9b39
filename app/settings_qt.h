#pragma once

// The editor's settings through QSettings: an INI file in the user's configuration folder
// (on Linux $XDG_CONFIG_HOME/Velmoran/velmoran.ini, else ~/.config/Velmoran/velmoran.ini).
// A file with damaged lines keeps every entry that could be read: it is copied aside as
// velmoran.ini.damaged, silently, and the entries are written into a clean file in its place
// (when no copy can be made, nothing is written this run). A pipe, a device or a folder in the
// file's place is never opened: it is set aside as velmoran.ini.damaged the same way (when it
// cannot be, the store is neither read nor written this run). Text that is no UTF-8, such as a
// path's bytes, is kept as bytes.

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
    // Whether the file at `path` may be read (SetAsideUnlessPlainFile); when not, the store
    // is neither read nor written.
    bool MayBeRead(const QString& path);
    void KeepWhatADamagedFileHolds();

    std::unique_ptr<QSettings> settings_;  // null when the file may not be read
    bool readOnly_ = false;
    // Something else than a plain file is in the file's place and could not be set aside.
    bool unreadable_ = false;
};

}  // namespace velmoran
