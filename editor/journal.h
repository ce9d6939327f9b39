#pragma once

// The recovery journal of a scene being edited: every change made since the scene was opened
// or last saved, written as the command that made it (not its result) and pushed to the disk
// before the window shows the change, so that a crash, a kill or a power cut loses nothing the
// window had shown. The editor replays it onto the scene it names on the next start.
//
// The file: the 8 bytes "VMJRNL\r\n", then entries one after another, each framed as
//   u32 length of the body, u32 masked CRC-32C of the length's 4 bytes and the body, body
// (little-endian). The first entry is the scene's identity as opened: its path, device and
// file number, size, modification time and the XXH3 hash of its bytes, and the history's
// limit. Each later entry is one change: a rename, a deletion, a draw distance, an import with
// the bytes of its exchange files, records from another scene with their chunks, a mod applied
// with the records it brought, an undo or a redo; or the whole history, when an undo or redo
// reaches a step made before the journal began. A torn or damaged entry ends the journal: it and
// everything after it is counted, not read.
//
// A kind of change journals itself by a struct here, its tag and its two lines in Encode and
// Decode (journal.cpp); what came from outside the scene goes in as bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "editor/row_ranges.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "scene/records.h"

namespace velmoran {

// CRC-32C (Castagnoli), as iSCSI and ext4 use it; `crc` continues an earlier one.
uint32_t Crc32c(std::string_view bytes, uint32_t crc = 0);

// Which scene file a journal was made on, and what it held then.
struct SceneIdentity {
    std::string path;  // links resolved
    uint64_t device = 0;
    uint64_t fileId = 0;
    uint64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    uint64_t hash = 0;  // XXH3-64 of the file's bytes
    // The most memory the history keeps its steps in, so that a replay drops the same steps.
    uint64_t historyLimit = 0;

    bool operator==(const SceneIdentity&) const = default;
};

// The identity of the scene file at `path` as it is now (its bytes read whole).
SceneIdentity IdentifyScene(Env& env, const std::string& path, uint64_t historyLimit);

enum class SceneOnDisk { kSame, kChanged, kGone };
// Whether the file at the identity's path is still the one it names, with the same bytes.
SceneOnDisk LookAtScene(Env& env, const SceneIdentity& identity);

struct JournalRename {
    Category category = Category::kObjects;
    std::vector<RowRange> rows;
    std::string prefix;  // in the code page, as written into the names
    std::string postfix;
    NameCodePage codePage = NameCodePage::kSystemDefault;  // the one they were typed in
    bool operator==(const JournalRename&) const = default;
};
struct JournalDelete {
    Category category = Category::kObjects;
    std::vector<RowRange> rows;
    bool operator==(const JournalDelete&) const = default;
};
struct JournalDrawDistance {
    uint32_t bits = 0;
    bool operator==(const JournalDrawDistance&) const = default;
};
// Exchange files imported together, with their bytes as they were read.
struct JournalImport {
    struct File {
        std::string path;
        std::string bytes;
        bool operator==(const File&) const = default;
    };
    std::vector<File> files;
    bool operator==(const JournalImport&) const = default;
};
// Records imported from another scene, as the exchange-file chunks an export of each gives:
// back to back in one string (a million records are not a million strings), `lengths` long.
struct JournalCopy {
    Category category = Category::kObjects;
    std::string bytes;
    std::vector<uint64_t> lengths;

    void Add(std::string_view chunk) {
        bytes += chunk;
        lengths.push_back(chunk.size());
    }
    std::vector<std::string_view> Chunks() const;
    bool operator==(const JournalCopy&) const = default;
};
inline JournalCopy CopiedChunks(Category category, const std::vector<std::string>& chunks) {
    JournalCopy copy{category, {}, {}};
    for (const std::string& chunk : chunks)
        copy.Add(chunk);
    return copy;
}
struct JournalUndo {
    bool operator==(const JournalUndo&) const = default;
};
struct JournalRedo {
    bool operator==(const JournalRedo&) const = default;
};
// A mod applied: the merge's step as EncodeMergeStep gives it (the records that came from the
// mod, and where they went), done onto the scene as it stands.
struct JournalMerge {
    std::string step;
    bool operator==(const JournalMerge&) const = default;
};
// The whole history as EncodeHistory gives it, written before an undo or redo reaches a step
// that the journal's entries did not make (one made before the last save): a replay takes it
// over in place of the history it has made so far.
struct JournalHistory {
    std::string steps;
    bool operator==(const JournalHistory&) const = default;
};

using JournalEntry =
    std::variant<JournalRename, JournalDelete, JournalDrawDistance, JournalImport, JournalCopy,
                 JournalUndo, JournalRedo, JournalMerge, JournalHistory>;

// The changes among `entries`: each but a whole history, which changes nothing.
size_t CountChanges(const std::vector<JournalEntry>& entries);

// One framed entry's bytes (of the variant or of one of its kinds, which is not copied into
// a variant first), and the framed identity.
std::string FrameEntry(const JournalEntry& entry);
template <class Entry>
std::string FrameEntry(const Entry& entry);
std::string FrameIdentity(const SceneIdentity& identity);

inline constexpr std::string_view kJournalMagic{"VMJRNL\r\n", 8};

struct JournalContents {
    SceneIdentity identity;
    std::vector<JournalEntry> entries;
    // Entries from the first damaged or torn one on (as far as their lengths can be followed).
    size_t unreadable = 0;
};
// The journal in `bytes`. Throws Error ("Not a recovery journal") when it does not start with
// the magic and an intact identity.
JournalContents ReadJournal(std::string_view bytes);

// The folder of the journals: $XDG_STATE_HOME/velmoran/recovery (~/.local/state/velmoran/recovery
// when that is not an absolute path) on POSIX systems, %LOCALAPPDATA%\Velmoran\recovery on
// Windows; empty when there is no such base.
std::string RecoveryFolder();
// The journals in the folder for the scene at `scenePath` (links resolved), or all of them
// with an empty path; sorted. Files kept after "discard" are not among them.
std::vector<std::string> FindJournals(const std::string& folder, const std::string& scenePath);
inline constexpr std::string_view kDiscardedSuffix = ".discarded";

// A journal being written, under its exclusive lock, which it holds until it is closed.
class JournalWriter {
  public:
    // A new journal for the scene in `folder` (made when missing), beginning with `identity`,
    // which goes to the disk with the first Append.
    static std::unique_ptr<JournalWriter> Create(Env& env, const std::string& folder,
                                                 const SceneIdentity& identity);
    // Takes over the journal at `path` to go on writing it after its intact part (a replayed
    // one); nothing while another editor holds its lock.
    static std::unique_ptr<JournalWriter> Continue(Env& env, const std::string& path,
                                                   uint64_t intactLength);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Appends the entry and pushes it to the disk.
    void Append(const JournalEntry& entry);
    // The same with the entry framed already (FrameEntry).
    void AppendFramed(std::string_view framed);
    // Starts again with only `identity` (the scene was saved).
    void Restart(const SceneIdentity& identity);
    // Closes the journal and removes its file.
    void Remove();

    const std::string& path() const { return path_; }
    uint64_t size() const { return size_; }

  private:
    JournalWriter(Env& env, std::unique_ptr<File> file, std::string path);
    // Writes `bytes`, and pushes them to the disk when `sync`.
    void Put(std::string_view bytes, bool sync = true);

    Env& env_;
    std::unique_ptr<File> file_;
    std::string path_;
    uint64_t size_ = 0;
};

// The journal at `path` when no editor holds its lock (nothing while one does), read whole.
std::optional<std::string> ReadUnlockedJournal(Env& env, const std::string& path);

// Removes the journal at `path` when no editor holds its lock and it holds no change (its
// identity alone, as a save leaves it): its lock is taken first and held while it is removed,
// so that an editor still writing it is never disturbed. True when it was removed.
bool RemoveJournalWithoutChanges(Env& env, const std::string& path);

// The length of the intact part of a journal's bytes: the magic and every entry before the
// first damaged one.
uint64_t IntactLength(std::string_view bytes);

}  // namespace velmoran
