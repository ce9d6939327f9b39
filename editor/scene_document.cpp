// The scene document: opening, the locked save, the history's changes, the code page and
// what the settings keep.

#include "editor/scene_document.h"

#include <algorithm>
#include <utility>

#include "editor/name_folding.h"
#include "ops/exchange.h"
#include "platform/error.h"

namespace velmoran {
namespace {

// Where the settings keep the name code page and a file dialog's state.
constexpr const char* kCodePageKey = "nameCodePage";
constexpr const char* kLanguageKey = "language";
std::string DialogKey(const FileDialog& dialog, const char* what) {
    return "dialogs/" + dialog.name() + "/" + what;
}

// Runs `body`; a file error it throws names `file` on a second line.
template <typename Body>
decltype(auto) NamingFile(const std::string& file, Body&& body) {
    try {
        return body();
    } catch (const Error& error) {
        if (!error.isIo() || file.empty())
            throw;
        throw Error(error.message() + "\n" + file, error.code());
    }
}

// The scene file's lock while a save needs it: let go on every way out.
class SaveLock {
  public:
    explicit SaveLock(Scene& scene) : scene_(scene) {}
    ~SaveLock() { scene_.Unlock(); }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // Takes the lock unless another program holds it.
    bool Take() { return scene_.TryLock(); }

  private:
    Scene& scene_;
};

}  // namespace

Document::Document(Env* env, SettingsStore& settings)
    : env_(env),
      settings_(settings),
      scene_(std::make_unique<Scene>(env)),
      // A code page chosen in an earlier run; without one, the system's.
      codePage_(ReadNameCodePage(settings, kCodePageKey)),
      fold_(MakeNameFoldingTable(codePage_)),
      recent_(RecentScenes::Load(settings)),
      // Russian unless English was chosen in an earlier run.
      language_(ReadLanguage(settings, kLanguageKey)) {}

void Document::Open(const std::string& path, const std::function<void(int)>& progress) {
    NamingFile(path, [&] { scene_->Open(path, progress); });
    history_.Clear();
    recent_.Add(AbsolutePath(path));
    recent_.Save(settings_);
}

bool Document::Save(SaveWatcher& watcher) {
    const bool saved = NamingFile(scene_->path(), [&] {
        SaveLock lock(*scene_);
        while (!lock.Take()) {
            if (!watcher.WaitForLock())
                return false;
        }
        const DiskState state = scene_->OnDisk();
        if (state != DiskState::kUnchanged && !watcher.MayOverwrite(state))
            return false;
        watcher.Progress(0);
        scene_->Save([&watcher](int percent) { watcher.Progress(percent); });
        return true;
    });
    if (saved)
        history_.MarkSaved();
    return saved;
}

std::optional<Category> Document::Import(const std::vector<std::string>& paths) {
    SceneDocument& records = scene_->document();
    std::string file;
    std::optional<ImportStep> step =
        NamingFile(file, [&] {  // `file` is the one being read when an error comes
            return ImportFiles(*env_, paths, records,
                               [&file](const std::string& path) { file = path; });
        });
    if (!step)
        return std::nullopt;
    const Category category = step->category;
    history_.Add(std::move(*step), records);
    return category;
}

bool Document::Rename(Category category, std::vector<size_t> rows, std::string_view prefix,
                      std::string_view postfix) {
    // Text the code page cannot hold is refused before anything is renamed.
    const std::string prefixBytes = EncodeNameExactly(prefix, codePage_);
    const std::string postfixBytes = EncodeNameExactly(postfix, codePage_);
    SceneDocument& records = scene_->document();
    const size_t count = RecordCount(records, category);
    std::erase_if(rows, [count](size_t row) { return row >= count; });
    RenameStep step = RenameRecords(records, category, rows, prefixBytes, postfixBytes);
    if (step.records.empty())
        return false;
    history_.Add(std::move(step), records);
    return true;
}

float Document::DrawDistance() const {
    return velmoran::DrawDistance(scene_->document().sceneHeader);
}

bool Document::SetDrawDistance(float value) {
    SceneDocument& records = scene_->document();
    std::optional<DrawDistanceStep> step = ChangeDrawDistance(records, value);
    if (!step)
        return false;
    history_.Add(*step, records);
    return true;
}

const Step* Document::Undo() {
    return history_.CanUndo() ? &history_.Undo(scene_->document()) : nullptr;
}

const Step* Document::Redo() {
    return history_.CanRedo() ? &history_.Redo(scene_->document()) : nullptr;
}

void Document::Export(Category category, size_t index, const std::string& path) const {
    NamingFile(path, [&] { ExportRecord(*env_, path, scene_->document(), category, index); });
}

void Document::SetCodePage(NameCodePage page) {
    fold_ = MakeNameFoldingTable(page);
    codePage_ = page;
    WriteNameCodePage(settings_, kCodePageKey, page);
}

std::string Document::Decode(std::string_view bytes) const {
    return DecodeName(bytes, codePage_);
}

std::optional<size_t> Document::Find(Category category, size_t rows, std::string_view text) const {
    const std::string bytes = EncodeName(text, codePage_);
    // A character the code page cannot hold is in no name, and neither is a NUL: a name's
    // text ends before its first NUL, and so does the text decoded from `bytes`.
    if (DecodeName(bytes, codePage_) != text)
        return std::nullopt;
    const SceneDocument& records = scene_->document();
    rows = std::min(rows, RecordCount(records, category));
    // A name matches when its bytes before the first NUL are the text's bytes, case folded.
    // Comparing from the first byte settles most rows at once.
    const size_t length = bytes.size();
    for (size_t row = 0; row < rows; ++row) {
        const std::string_view name = RecordName(records, category, row);
        if (name.size() < length)
            continue;
        size_t i = 0;
        while (i < length && fold_[static_cast<unsigned char>(name[i])] ==
                                 fold_[static_cast<unsigned char>(bytes[i])])
            ++i;
        if (i == length && (name.size() == length || name[length] == '\0'))
            return row;
    }
    return std::nullopt;
}

void Document::SetLanguage(Language language) {
    language_ = language;
    WriteLanguage(settings_, kLanguageKey, language);
}

void Document::RecallDialog(FileDialog& dialog) const {
    dialog.Folder = ReadText(settings_, DialogKey(dialog, "folder")).value_or("");
    dialog.FileName = ReadText(settings_, DialogKey(dialog, "fileName")).value_or("");
}

void Document::RememberDialog(const FileDialog& dialog) {
    WriteText(settings_, DialogKey(dialog, "folder"), dialog.Folder);
    WriteText(settings_, DialogKey(dialog, "fileName"), dialog.FileName);
}

}  // namespace velmoran
