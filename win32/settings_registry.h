#pragma once

// The editor's settings in the registry: one text value (REG_SZ) per key under
// HKEY_CURRENT_USER\Software\Velmoran, named as the key ("recentScenes/1").

#include "platform/windows_api.h"

#include <string>

#include "editor/settings.h"

namespace velmoran::win32 {

inline constexpr const wchar_t* kSettingsKey = L"Software\\Velmoran";

class RegistrySettings final : public SettingsStore {
  public:
    // The values under HKEY_CURRENT_USER\`subkey`.
    explicit RegistrySettings(std::wstring subkey = kSettingsKey);

    // A value that is no text, or a key that cannot be read, throws; a missing one is none.
    std::optional<std::string> Read(const std::string& key) override;
    // A key that cannot be written throws.
    void Write(const std::string& key, const std::string& value) override;

  private:
    std::wstring subkey_;
};

}  // namespace velmoran::win32
