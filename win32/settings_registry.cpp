// The editor's settings in the current user's registry.

#include "win32/settings_registry.h"

#include "platform/error.h"
#include "platform/utf16.h"

namespace velmoran::win32 {

// Keeps text settings as registry values under one subkey of the current user, converting between
// UTF-8 outside and UTF-16 inside. Reading asks for the type and size first, then fetches the text
// into a buffer sized from that answer. The object holds only the subkey: a write opens and closes
// its own handle, so nothing stays open between calls.
RegistrySettings::RegistrySettings(std::wstring subkey) : subkey_(std::move(subkey)) {}

std::optional<std::string> RegistrySettings::Read(const std::string& key) {
    const std::wstring name = Utf8ToWide(key);
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, subkey_.c_str(), name.c_str(), RRF_RT_ANY,
                                    &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (status != ERROR_SUCCESS || type != REG_SZ)
        throw Error("A setting cannot be read");
    // One character more than reported: "ab" reported as 6 bytes gives 6 / 2 + 1 = 4 characters.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = ::RegGetValueW(HKEY_CURRENT_USER, subkey_.c_str(), name.c_str(), RRF_RT_REG_SZ,
                            nullptr, text.data(), &size);
    if (status != ERROR_SUCCESS)
        throw Error("A setting cannot be read");
    // `size` now holds the bytes written, terminator included, so the loop below drops trailing
    // nulls.
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return WideToUtf8(text);
}

void RegistrySettings::Write(const std::string& key, const std::string& value) {
    const std::wstring name = Utf8ToWide(key);
    const std::wstring text = Utf8ToWide(value);
    HKEY handle = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &handle, nullptr) != ERROR_SUCCESS)
        throw Error("The settings cannot be written");
    // The size counts the terminator: "ab" goes in as (2 + 1) * 2 = 6 bytes.
    const LSTATUS status = ::RegSetValueExW(
        handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(handle);
    if (status != ERROR_SUCCESS)
        throw Error("The settings cannot be written");
}

}  // namespace velmoran::win32
