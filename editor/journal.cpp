// The recovery journal: its framing, its entries' bytes, its file and where it lives.

#include "editor/journal.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <type_traits>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "editor/journal_body.h"
#include "ops/exchange.h"
#include "platform/byte_order.h"
#include "platform/error.h"
#include "platform/utf16.h"

namespace velmoran {
namespace {

// Eight tables, so that the CRC goes on by eight bytes at a time ("slicing by 8"): table[0]
// takes a byte on by itself, table[k] a byte followed by k more.
using Crc32cTables = std::array<std::array<uint32_t, 256>, 8>;
// Computed at compile time by kCrc32cTables, so that nothing is built at run time. tables[0] is
// made bit by bit, and the other seven are derived from it.
constexpr Crc32cTables MakeCrc32cTables() {
    Crc32cTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) ? 0x82F63B78u : 0u);  // the reflected polynomial
        tables[0][i] = crc;
    }
    // tables[k][i] is tables[k - 1][i] moved on by one zero byte: the low byte picks an entry of
    // tables[0] and the rest shifts down. k has to rise, as a table is made from the one before
    // it.
    for (size_t k = 1; k < tables.size(); ++k) {
        for (size_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    }
    return tables;
}
constexpr Crc32cTables kCrc32cTables = MakeCrc32cTables();

// A CRC of bytes that hold CRCs of their own is masked, so that a CRC of a CRC does not come
// out as a constant.
uint32_t Mask(uint32_t crc) {
    // A rotation right by 15 bits and an addition that wraps at 32 bits, so different CRCs keep
    // different masks. A CRC of 0 becomes 0xA282EAD8, and a CRC of 1 becomes 0x20000 + 0xA282EAD8
    // = 0xA284EAD8.
    return ((crc >> 15) | (crc << 17)) + 0xA282EAD8u;
}

// The tags of the entries in the file; a tag is never reused for another kind.
enum Tag : uint8_t {
    kIdentityTag = 1,
    kRenameTag = 2,
    kDeleteTag = 3,
    kDrawDistanceTag = 4,
    kImportTag = 5,
    kCopyTag = 6,
    kUndoTag = 7,
    kRedoTag = 8,
    kMergeTag = 9,
    kHistoryTag = 10,
};

// Four bytes of body length, then four of masked CRC. The length doesn't count these eight bytes
// themselves.
constexpr size_t kFrameHeader = 8;
const char* const kNotJournal = "Not a recovery journal";

// A body begun with room for its frame's header (FramedBody), framed in place.
Body FramedBody() {
    Body body;
    body.U32(0);
    body.U32(0);
    return body;
}
// The body must come from FramedBody: without the eight reserved bytes the length below would wrap
// and the header would overwrite the entry. A draw distance has a body of 1 + 4 = 5 bytes, so its
// header holds the length 5 and the frame takes 13 bytes.
std::string Framed(Body&& body) {
    std::string bytes = std::move(body).Take();
    const std::string_view framed(bytes);
    auto* header = reinterpret_cast<uint8_t*>(bytes.data());
    // Stored before the CRC is taken, because the CRC covers these four bytes as well as the body.
    // A damaged length thus fails the check even where it still fits in the file.
    StoreU32(header, static_cast<uint32_t>(bytes.size() - kFrameHeader));
    const uint32_t crc = Crc32c(framed.substr(kFrameHeader), Crc32c(framed.substr(0, 4)));
    StoreU32(header + 4, Mask(crc));
    return bytes;
}

// The overloads of Encode write the tag and then the fields in the order in which Decode reads
// them. A change of order or width on one side alone makes journals already on disk unreadable.
void Encode(Body& body, const JournalRename& e) {
    body.U8(kRenameTag);
    body.U8(static_cast<uint8_t>(e.category));
    body.Ranges(e.rows);
    body.Text(e.prefix);
    body.Text(e.postfix);
    // Stored as the code page's number, not as the enum's value, so the enum may be reordered
    // without changing what old journals mean.
    body.U32(static_cast<uint32_t>(NameCodePageNumber(e.codePage)));
}
void Encode(Body& body, const JournalDelete& e) {
    body.U8(kDeleteTag);
    body.U8(static_cast<uint8_t>(e.category));
    body.Ranges(e.rows);
}
void Encode(Body& body, const JournalDrawDistance& e) {
    body.U8(kDrawDistanceTag);
    body.U32(e.bits);
}
void Encode(Body& body, const JournalImport& e) {
    body.U8(kImportTag);
    body.U64(e.files.size());
    for (const JournalImport::File& file : e.files) {
        body.Text(file.path);
        body.Text(file.bytes);
    }
}
void Encode(Body& body, const JournalCopy& e) {
    body.U8(kCopyTag);
    body.U8(static_cast<uint8_t>(e.category));
    // The number of chunks goes first and each chunk is written as a text of its own, so the
    // boundaries between chunks survive. Decode rebuilds bytes and lengths from them through Add.
    body.U64(e.lengths.size());
    for (const std::string_view chunk : e.Chunks())
        body.Text(chunk);
}
void Encode(Body& body, const JournalUndo&) {
    body.U8(kUndoTag);
}
void Encode(Body& body, const JournalRedo&) {
    body.U8(kRedoTag);
}
void Encode(Body& body, const JournalMerge& e) {
    body.U8(kMergeTag);
    body.Text(e.step);
}
void Encode(Body& body, const JournalHistory& e) {
    body.U8(kHistoryTag);
    body.Text(e.steps);
}

// Expects the tag to be taken from `in` already and leaves the call of End() to its caller, unlike
// DecodeIdentity, which does both itself. Damage is reported by throwing DamagedEntry, which
// ReadJournal and IntactLength catch.
JournalEntry Decode(BodyReader& in, uint8_t tag) {
    switch (tag) {
        case kRenameTag: {
            JournalRename e;
            e.category = in.ReadCategory();
            e.rows = in.Ranges();
            e.prefix = in.Text();
            e.postfix = in.Text();
            const std::optional<NameCodePage> page =
                NameCodePageFromNumber(static_cast<int>(in.U32()));
            // A number with no known code page makes the whole entry damaged; renaming with some
            // other code page could give different names from those the user saw.
            if (!page)
                throw DamagedEntry{};
            e.codePage = *page;
            return e;
        }
        case kDeleteTag: {
            JournalDelete e;
            e.category = in.ReadCategory();
            e.rows = in.Ranges();
            return e;
        }
        case kDrawDistanceTag:
            return JournalDrawDistance{in.U32()};
        case kImportTag: {
            JournalImport e;
            // The argument goes with the texts in an item: 16 for a file's path and bytes, 8 for
            // the single text of a copy's chunk. It has to follow if the fields of an item change.
            e.files.resize(in.Count(16));
            for (JournalImport::File& file : e.files) {
                file.path = in.Text();
                file.bytes = in.Text();
            }
            return e;
        }
        case kCopyTag: {
            JournalCopy e;
            e.category = in.ReadCategory();
            const size_t count = in.Count(8);
            e.lengths.reserve(count);
            for (size_t i = 0; i < count; ++i)
                e.Add(in.Text());
            return e;
        }
        case kUndoTag:
            return JournalUndo{};
        case kRedoTag:
            return JournalRedo{};
        case kMergeTag:
            return JournalMerge{in.Text()};
        case kHistoryTag:
            return JournalHistory{in.Text()};
        // kIdentityTag ends up here too, so an identity frame anywhere but at the start of the
        // journal counts as damage.
        default:
            throw DamagedEntry{};
    }
}

SceneIdentity DecodeIdentity(BodyReader& in) {
    if (in.U8() != kIdentityTag)
        throw DamagedEntry{};
    SceneIdentity id;
    id.path = in.Text();
    id.device = in.U64();
    id.fileId = in.U64();
    id.size = in.U64();
    // Written as unsigned 64 bits by FrameIdentity and read back as signed, so a time before the
    // epoch survives: -1 is stored as 64 one bits and comes back as -1.
    id.modifiedSeconds = in.I64();
    id.modifiedNanoseconds = in.I64();
    id.hash = in.U64();
    id.historyLimit = in.U64();
    in.End();
    return id;
}

// The body of the frame at `at` when it is whole and its CRC agrees; its end in `next`.
std::optional<std::string_view> FrameAt(std::string_view bytes, size_t at, size_t& next) {
    // `at` must not lie beyond the end of `bytes`, or this subtraction would wrap. Callers keep to
    // that by starting after a magic they have checked and moving on only to a `next` given with a
    // body.
    if (bytes.size() - at < kFrameHeader)
        return std::nullopt;
    const auto* header = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    const uint32_t length = LoadU32(header);
    // Compared with what is left rather than by adding to `at`, so a huge length can't overflow.
    // With 20 bytes and `at` 4, there are 8 bytes for the body, and a length of 9 is refused.
    if (length > bytes.size() - at - kFrameHeader)
        return std::nullopt;
    // Set before the CRC is checked, so `next` means something only when a body is returned.
    next = at + kFrameHeader + length;
    const std::string_view body = bytes.substr(at + kFrameHeader, length);
    const uint32_t crc = Crc32c(body, Crc32c(bytes.substr(at, 4)));
    if (Mask(crc) != LoadU32(header + 4))
        return std::nullopt;
    return body;
}

// Entries from the damaged one at `at` on, following their lengths while they fit.
size_t CountUnreadable(std::string_view bytes, size_t at) {
    // CRCs aren't looked at here, so the count is an estimate once a length itself is damaged.
    // With 30 bytes left and a first length of 4, the walk moves on by 12; if the next length is
    // 100, it doesn't fit in the remaining 10, and the count is 2.
    size_t count = 0;
    while (at < bytes.size()) {
        // Counted before the header is examined, so a torn tail, even of a single byte, counts as
        // one entry.
        ++count;
        if (bytes.size() - at < kFrameHeader)
            break;
        const uint32_t length = LoadU32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
        if (length > bytes.size() - at - kFrameHeader)
            break;
        at += kFrameHeader + length;
    }
    return count;
}

// Sixteen digits, padded with zeros and filled from the right, so journal prefixes have one fixed
// length: 0x2A gives 000000000000002a.
std::string Hex(uint64_t value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = kDigits[value & 15];
    return text;
}

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Goes through u8string because a path made from a plain std::string on Windows is read in the
// system's narrow code page, which would spoil names outside ASCII. Utf8 is the way back.
std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The start of the names of the journals of the scene at `scenePath`.
std::string JournalPrefix(const std::string& scenePath) {
    // The hash is of the path's bytes, not of the scene's contents, so another spelling of the
    // same path gives another prefix. Create hashes the identity's path, which IdentifyScene has
    // resolved through links, and a search has to use that same spelling.
    return Hex(XXH3_64bits(scenePath.data(), scenePath.size())) + "-";
}
constexpr std::string_view kJournalSuffix = ".journal";

// Makes the folder and those above it, for this user alone.
void MakeFolders(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path path = FsPath(folder);
    std::filesystem::create_directories(path, error);
    // The outcome is judged by whether the folder is there, not by the error of
    // create_directories, so an existing folder is fine.
    if (!std::filesystem::is_directory(path, error))
        throw Error("Cannot make the recovery folder " + folder);
#ifndef _WIN32
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
#endif
}

}  // namespace

// `crc` is the finished CRC of the bytes before these, or 0 when there are none. The inversion on
// entry undoes the one on exit, so Crc32c(b, Crc32c(a)) equals the CRC of a followed by b; frames
// rely on this to join length and body. The text 123456789 with 0 gives 0xE3069283, by one round
// of eight bytes and one single byte.
uint32_t Crc32c(std::string_view bytes, uint32_t crc) {
    const Crc32cTables& t = kCrc32cTables;
    crc = ~crc;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        // The running CRC is folded into the first four bytes only. The first byte has seven more
        // after it in the round and so goes through t[7], the last through t[0]; this needs
        // LoadU32 to put the first byte lowest.
        const uint32_t low = LoadU32(p) ^ crc;
        const uint32_t high = LoadU32(p + 4);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
              t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
              t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (; n > 0; ++p, --n)
        crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Reads the whole file, so the cost grows with the scene. An empty scene is valid and gets the
// hash of no bytes.
SceneIdentity IdentifyScene(Env& env, const std::string& path, uint64_t historyLimit) {
    const std::unique_ptr<File> file = env.Open(path, OpenMode::kReadOnly);
    const FileStamp stamp = file->Stamp();
    SceneIdentity id;
    id.path = env.ResolveLinks(path);
    id.device = stamp.device;
    id.fileId = stamp.fileId;
    id.size = stamp.size;
    id.modifiedSeconds = stamp.modifiedSeconds;
    id.modifiedNanoseconds = stamp.modifiedNanoseconds;
    id.historyLimit = historyLimit;
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    std::vector<char> buffer(1 << 20);
    for (uint64_t left = file->Size(); left > 0;) {
        // The minimum is taken in 64 bits and narrowed afterwards, so a large size isn't cut short
        // where size_t has 32 bits. A scene of 2.5 MiB is read as 1, 1 and 0.5 MiB.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        file->Read(buffer.data(), n);
        XXH3_64bits_update(&state, buffer.data(), n);
        left -= n;
    }
    id.hash = XXH3_64bits_digest(&state);
    return id;
}

SceneOnDisk LookAtScene(Env& env, const SceneIdentity& identity) {
    std::optional<SceneIdentity> now;
    try {
        now = IdentifyScene(env, identity.path, identity.historyLimit);
    } catch (const Error&) {
        // Covers whatever Error the look raises, so a scene that exists but can't be opened or
        // read is also reported as gone.
        return SceneOnDisk::kGone;
    }
    // The path may resolve to another spelling now. With it put back, and the history limit passed
    // through above, the comparison rests on the file's stamp and hash.
    now->path = identity.path;
    return *now == identity ? SceneOnDisk::kSame : SceneOnDisk::kChanged;
}

// History entries are left out, while undo and redo count as changes: a rename, a history and an
// undo give 2.
size_t CountChanges(const std::vector<JournalEntry>& entries) {
    return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [](const auto& e) {
        return !std::holds_alternative<JournalHistory>(e);
    }));
}

template <class Entry>
std::string FrameEntry(const Entry& entry) {
    Body body = FramedBody();
    Encode(body, entry);
    return Framed(std::move(body));
}
// The template's body is visible only in this source file, so other files can link only to the
// kinds instantiated here. A new kind of entry needs a line here as well as a tag, an Encode and a
// case in Decode.
template std::string FrameEntry(const JournalRename&);
template std::string FrameEntry(const JournalDelete&);
template std::string FrameEntry(const JournalDrawDistance&);
template std::string FrameEntry(const JournalImport&);
template std::string FrameEntry(const JournalCopy&);
template std::string FrameEntry(const JournalUndo&);
template std::string FrameEntry(const JournalRedo&);
template std::string FrameEntry(const JournalMerge&);
template std::string FrameEntry(const JournalHistory&);

std::string FrameEntry(const JournalEntry& entry) {
    // Inside the lambda `e` has its concrete type, for which the template is a better match than
    // this overload, so the call doesn't come back here.
    return std::visit([](const auto& e) { return FrameEntry(e); }, entry);
}

std::vector<std::string_view> JournalCopy::Chunks() const {
    return SplitChunks(bytes, lengths);
}

// The fields must keep the order of DecodeIdentity. This frame belongs straight after the magic,
// where ReadJournal and IntactLength look for it.
std::string FrameIdentity(const SceneIdentity& id) {
    Body body = FramedBody();
    body.U8(kIdentityTag);
    body.Text(id.path);
    body.U64(id.device);
    body.U64(id.fileId);
    body.U64(id.size);
    body.U64(static_cast<uint64_t>(id.modifiedSeconds));
    body.U64(static_cast<uint64_t>(id.modifiedNanoseconds));
    body.U64(id.hash);
    body.U64(id.historyLimit);
    return Framed(std::move(body));
}

// Fails in two ways: a wrong magic or an unreadable identity throws, as there is then no scene to
// recover, while a damaged entry ends the reading and keeps the entries before it.
JournalContents ReadJournal(std::string_view bytes) {
    if (bytes.substr(0, kJournalMagic.size()) != kJournalMagic)
        throw Error(kNotJournal);
    size_t at = kJournalMagic.size();
    size_t next = 0;
    JournalContents contents;
    const std::optional<std::string_view> first = FrameAt(bytes, at, next);
    if (!first)
        throw Error(kNotJournal);
    try {
        BodyReader in(*first);
        contents.identity = DecodeIdentity(in);
    } catch (const DamagedEntry&) {
        throw Error(kNotJournal);
    }
    at = next;
    // Stops at the first damaged entry even if later frames are whole, so the entries returned are
    // an unbroken run from the start.
    while (at < bytes.size()) {
        const std::optional<std::string_view> body = FrameAt(bytes, at, next);
        if (!body)
            break;
        try {
            BodyReader in(*body);
            const uint8_t tag = in.U8();
            JournalEntry entry = Decode(in, tag);
            in.End();
            contents.entries.push_back(std::move(entry));
        } catch (const DamagedEntry&) {
            break;
        }
        // Moved only after the entry has been decoded, so one with a good CRC but a bad body is
        // still included in the unreadable count below.
        at = next;
    }
    contents.unreadable = CountUnreadable(bytes, at);
    return contents;
}

// Gives the offset just after the last frame that can be decoded, fit to be passed to Continue.
// Where a 120-byte identity and a 13-byte entry are followed by a torn frame, that is the magic's
// size plus 133.
uint64_t IntactLength(std::string_view bytes) {
    if (bytes.substr(0, kJournalMagic.size()) != kJournalMagic)
        return 0;
    size_t at = kJournalMagic.size();
    size_t next = 0;
    bool identity = true;
    while (const std::optional<std::string_view> body = FrameAt(bytes, at, next)) {
        try {
            BodyReader in(*body);
            if (identity) {
                DecodeIdentity(in);
            } else {
                Decode(in, in.U8());
                // The same checks as in ReadJournal, so both functions stop at the same frame;
                // otherwise Continue could keep an entry that reading refuses, or cut off one that
                // it accepts.
                in.End();
            }
        } catch (const DamagedEntry&) {
            break;
        }
        identity = false;
        at = next;
    }
    // Still true only if the identity frame couldn't be read; the magic alone isn't worth
    // continuing.
    return identity ? 0 : at;
}

// An empty result means that no place is known: FindJournals then finds nothing and Create throws.
std::string RecoveryFolder() {
#ifdef _WIN32
    const wchar_t* base = ::_wgetenv(L"LOCALAPPDATA");
    if (base == nullptr || base[0] == L'\0')
        return {};
    std::string folder = WideToUtf8(base);
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder + "Velmoran\\recovery";
#else
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value is ignored in favour of HOME, since it would make the folder depend on the
    // current directory.
    if (state != nullptr && state[0] == '/')
        return std::string(state) + "/velmoran/recovery";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return {};
    return std::string(home) + "/.local/state/velmoran/recovery";
#endif
}

std::vector<std::string> FindJournals(const std::string& folder, const std::string& scenePath) {
    std::vector<std::string> found;
    if (folder.empty())
        return found;
    // An empty scene path leaves the prefix empty, which matches the journals of any scene.
    const std::string prefix = scenePath.empty() ? std::string() : JournalPrefix(scenePath);
    std::error_code error;
    // The error_code forms keep this from throwing: if the folder can't be opened, as before the
    // first journal is made, the result is empty.
    for (std::filesystem::directory_iterator it(FsPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = Utf8(it->path().filename());
        if (name.size() > kJournalSuffix.size() && name.ends_with(kJournalSuffix) &&
            name.starts_with(prefix) && it->is_regular_file(error))
            found.push_back(folder + kSeparator + name);
    }
    // Directory order is unspecified, so sorting makes the result repeatable. It goes by text, not
    // by number: a journal ending in -10 comes before one ending in -2.
    std::sort(found.begin(), found.end());
    return found;
}

JournalWriter::JournalWriter(Env& env, std::unique_ptr<File> file, std::string path)
    : env_(env), file_(std::move(file)), path_(std::move(path)) {}

// Close can throw, and an exception leaving a destructor would end the program. After Remove there
// is no file left to close.
JournalWriter::~JournalWriter() {
    if (file_) {
        try {
            file_->Close();
        } catch (const Error&) {
        }
    }
}

std::unique_ptr<JournalWriter> JournalWriter::Create(Env& env, const std::string& folder,
                                                     const SceneIdentity& identity) {
    if (folder.empty())
        throw Error("No folder for recovery journals: neither XDG_STATE_HOME nor HOME is set");
    MakeFolders(folder);
    const std::string prefix = folder + kSeparator + JournalPrefix(identity.path);
    // Takes the first number that is free: if journals 1 and 2 are there, this one becomes 3.
    for (int n = 1;; ++n) {
        const std::string path = prefix + std::to_string(n) + std::string(kJournalSuffix);
        std::error_code error;
        // A journal left by an earlier run, or kept after Esc, waits for its question.
        if (std::filesystem::exists(FsPath(path), error) ||
            std::filesystem::exists(FsPath(path + std::string(kDiscardedSuffix)), error))
            continue;
        std::unique_ptr<File> file = env.Create(path);
        // Held for as long as the writer keeps the file open, the lock marks the journal as in
        // use. ReadUnlockedJournal and RemoveJournalWithoutChanges test for it.
        if (!file->TryLock(LockMode::kExclusive))
            continue;
        std::unique_ptr<JournalWriter> writer(new JournalWriter(env, std::move(file), path));
        // Pushed to the disk with the first entry, which follows at once: one flush for both.
        writer->Put(std::string(kJournalMagic) + FrameIdentity(identity), /*sync=*/false);
        return writer;
    }
}

std::unique_ptr<JournalWriter> JournalWriter::Continue(Env& env, const std::string& path,
                                                       uint64_t intactLength) {
    std::unique_ptr<File> file = env.Open(path, OpenMode::kReadWrite);
    // Locked before anything is cut, so the journal of an editor still running isn't touched; null
    // tells the caller so.
    if (!file->TryLock(LockMode::kExclusive))
        return nullptr;
    // The damaged tail has to go before new entries are written, because ReadJournal stops at the
    // first damage and would never reach entries placed after it. intactLength should come from
    // IntactLength and not be 0, which would leave a file without magic or identity.
    file->Truncate(intactLength);
    file->Seek(intactLength);
    file->Sync();
    std::unique_ptr<JournalWriter> writer(new JournalWriter(env, std::move(file), path));
    // Set by hand, as Put only adds the bytes that it writes itself.
    writer->size_ = intactLength;
    return writer;
}

// size_ grows last, so it stays as it was if the write or the flush throws. Without sync the bytes
// wait for a later flush.
void JournalWriter::Put(std::string_view bytes, bool sync) {
    file_->Write(bytes.data(), bytes.size());
    if (sync)
        file_->Sync();
    size_ += bytes.size();
}

void JournalWriter::Append(const JournalEntry& entry) {
    Put(FrameEntry(entry));
}

// The bytes must be whole frames as FrameEntry returns them; they aren't checked here, and
// anything else would end a later reading at that point.
void JournalWriter::AppendFramed(std::string_view framed) {
    Put(framed);
}

// Empties the journal but keeps the file, its name and its lock, then begins it again with a new
// identity.
void JournalWriter::Restart(const SceneIdentity& identity) {
    file_->Truncate(0);
    // Truncating doesn't move the write position; without this the magic could land at the old
    // offset, behind a gap of zeros.
    file_->Seek(0);
    size_ = 0;
    Put(std::string(kJournalMagic) + FrameIdentity(identity));
}

// Ends the writer's use: with file_ empty, no Append or Restart may follow. The file is closed
// first because Windows may refuse to delete one that is open.
void JournalWriter::Remove() {
    file_->Close();
    file_.reset();
    env_.RemoveFile(path_);
}

std::optional<std::string> ReadUnlockedJournal(Env& env, const std::string& path) {
    const std::unique_ptr<File> file = env.Open(path, OpenMode::kReadOnly);
    // A shared lock is refused while a writer holds its exclusive one, but several readers may
    // hold it together. Nothing returned means in use, while an empty string is an empty file.
    if (!file->TryLock(LockMode::kShared))
        return std::nullopt;
    std::string bytes(static_cast<size_t>(file->Size()), '\0');
    file->Read(bytes.data(), bytes.size());
    return bytes;
}

bool RemoveJournalWithoutChanges(Env& env, const std::string& path) {
    const std::unique_ptr<File> file = env.Open(path, OpenMode::kReadOnly);
    if (!file->TryLock(LockMode::kExclusive))
        return false;  // its editor is running
    std::string bytes(static_cast<size_t>(file->Size()), '\0');
    file->Read(bytes.data(), bytes.size());
    // Throws if the file isn't a readable journal, so such a file is left in place.
    const JournalContents contents = ReadJournal(bytes);
    // Stricter than CountChanges: a journal holding nothing but a history entry is kept, and so is
    // one with unreadable entries, since those may have been changes.
    if (!contents.entries.empty() || contents.unreadable != 0)
        return false;
    // Removed while the lock is held (on Windows the name goes when the handle is closed).
    env.RemoveFile(path);
    return true;
}

}  // namespace velmoran
