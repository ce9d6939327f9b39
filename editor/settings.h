#pragma once

// Settings kept between runs: text values by key, in a store that each window provides the
// platform's way. Keys are words separated by '/', e.g. "recentScenes/1". A store that is
// missing, unreadable, damaged or read-only never stops the editor: the helpers below give the
// defaults for whatever cannot be read and let a failed write go.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/texts.h"
#include "platform/codepage.h"

namespace velmoran {

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    // The value kept under `key`, or nothing. May throw when the store cannot be read.
    virtual std::optional<std::string> Read(const std::string& key) = 0;
    // Keeps `value` under `key`. May throw when the store cannot be written.
    virtual void Write(const std::string& key, const std::string& value) = 0;
};

// A store in memory: for tests, and for a run whose real store cannot be opened.
class MemorySettings : public SettingsStore {
  public:
    std::optional<std::string> Read(const std::string& key) override;
    void Write(const std::string& key, const std::string& value) override;

    std::map<std::string, std::string> values;
};

// Whether the settings file at `path` may be read: true when nothing is there or it is a plain
// file (or a link to one). Anything else, which a read would wait on for ever (a pipe) or fail
// on (a device, a folder), is never opened: it is set aside as "PATH.damaged", as a damaged
// file is, so that the settings start afresh; false when even that cannot be done, and then
// the store must be neither read nor written this run.
bool SetAsideUnlessPlainFile(const std::string& path);

// The text under `key`; nothing when there is none or the store fails.
std::optional<std::string> ReadText(SettingsStore& store, const std::string& key);
// Keeps `value` under `key`; false when the store fails, which changes nothing else.
bool WriteText(SettingsStore& store, const std::string& key, const std::string& value);

// A whole decimal number under `key`; nothing when there is none, it is no such number or
// it does not fit an int.
std::optional<int> ReadInt(SettingsStore& store, const std::string& key);
bool WriteInt(SettingsStore& store, const std::string& key, int value);

// A list of texts: its length under "KEY/count" and the texts under "KEY/1", "KEY/2", ... At
// most `max_count` are read; a text that is missing is left out.
std::vector<std::string> ReadTextList(SettingsStore& store, const std::string& key,
                                      size_t max_count);
bool WriteTextList(SettingsStore& store, const std::string& key,
                   const std::vector<std::string>& texts);

// The longest path the system takes, in bytes of UTF-8 (4096 on Linux; 32767 UTF-16 units on
// Windows, up to three bytes each).
#ifdef _WIN32
inline constexpr size_t kMaxPathBytes = 32767 * 3;
#else
inline constexpr size_t kMaxPathBytes = 4096;
#endif

// Whether a kept text can be a path at all: not empty, not longer than the system takes, free
// of NUL and other control characters, and on Windows UTF-8. A store damaged or written by hand may
// hold anything; what fails this is dropped when read.
bool CouldBePath(std::string_view text);

// The text under `key` when it could be a path (CouldBePath); nothing otherwise.
std::optional<std::string> ReadPath(SettingsStore& store, const std::string& key);

// The name code page under `key`, by its number (0 for the system default); the system
// default when there is none or it is no choice.
NameCodePage ReadNameCodePage(SettingsStore& store, const std::string& key);
bool WriteNameCodePage(SettingsStore& store, const std::string& key, NameCodePage page);

// The window's language under `key`, by its code ("ru", "en"); Russian when there is none or
// it is no language of the window.
Language ReadLanguage(SettingsStore& store, const std::string& key);
bool WriteLanguage(SettingsStore& store, const std::string& key, Language language);

}  // namespace velmoran
