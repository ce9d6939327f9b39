// The scene document: opening, the locked save, the history's changes, the code page and
// what the settings keep.

#include "editor/scene_document.h"

#include <algorithm>
#include <utility>

#include "editor/name_folding.h"
#include "editor/shown_text.h"
#include "ops/exchange.h"
#include "ops/export_folder.h"
#include "ops/rename.h"
#include "ops/scene_diff.h"
#include "platform/error.h"
#include "scene/file_lock.h"
#include "scene/scene_writer.h"

namespace velmoran {
namespace {

// Where the settings keep the name code page and a file dialog's state.
constexpr const char* kCodePageKey = "nameCodePage";
constexpr const char* kLanguageKey = "language";
std::string DialogKey(const FileDialog& dialog, const char* what) {
    return "dialogs/" + dialog.name() + "/" + what;
}

// The whole path in the details when the text shows it shortened.
std::string PathDetails(const std::string& file) {
    std::string whole = VisibleText(file);
    return whole == ShownPath(file) ? std::string() : whole;
}

// Runs `body`; a file error it throws names `file` on a second line.
template <typename Body>
decltype(auto) NamingFile(const std::string& file, Body&& body) {
    try {
        return body();
    } catch (const Error& error) {
        if (!error.isIo() || file.empty())
            throw;
        throw FileError(error, file);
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

FileError::FileError(const Error& error, const std::string& file)
    : Error(error.message() + "\n" + ShownPath(file), error.code()), details_(PathDetails(file)) {}

Document::Document(Env* env, SettingsStore& settings, std::optional<size_t> historyLimit)
    : env_(env),
      settings_(settings),
      scene_(std::make_unique<Scene>(env)),
      historyLimit_(historyLimit),
      // A code page chosen in an earlier run; without one, the system's.
      codePage_(ReadNameCodePage(settings, kCodePageKey)),
      fold_(MakeNameFoldingTable(codePage_)),
      recent_(RecentScenes::Load(settings)),
      // Russian unless English was chosen in an earlier run.
      language_(ReadLanguage(settings, kLanguageKey)) {}

void Document::Open(const std::string& path, const std::function<void(int)>& progress) {
    NamingFile(path, [&] { scene_->Open(path, progress); });
    history_.Clear(historyLimit_.value_or(HistoryLimit(SceneByteLength(scene_->document()))));
    recent_.Add(ResolvedScenePath(path));
    recent_.Save(settings_);
}

bool Document::Save(SaveWatcher& watcher) {
    const bool saved = NamingFile(scene_->path(), [&] {
        SaveLock lock(*scene_);
        while (!lock.Take()) {
            if (!watcher.WaitForLock())
                return false;
        }
        // While the question waits, a program that takes no lock may change the file again:
        // it is looked at once more after the answer, and asked about anew when it changed
        // meanwhile.
        for (;;) {
            const std::optional<FileStamp> asked = scene_->StampOnDisk();
            const DiskState state = scene_->OnDisk();
            if (state == DiskState::kUnchanged)
                break;
            if (!watcher.MayOverwrite(state))
                return false;
            if (scene_->StampOnDisk() == asked)
                break;
        }
        watcher.Progress(0);
        scene_->Save([&watcher](int percent) { watcher.Progress(percent); });
        return true;
    });
    if (saved)
        history_.MarkSaved();
    return saved;
}

std::optional<Category> Document::Import(const std::vector<std::string>& paths,
                                         const ProgressCallback& progress) {
    SceneDocument& records = scene_->document();
    // A scene that would grow past what its file holds is refused before a file is read.
    CheckImportFits(*env_, paths, records);
    std::string file;
    std::optional<ImportStep> step =
        NamingFile(file, [&] {  // `file` is the one being read when an error comes
            return ImportFiles(
                *env_, paths, records, [&file](const std::string& path) { file = path; }, progress);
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
    CheckRenamesFit(records, category, rows, prefixBytes, postfixBytes);
    return history_.Rename(records, category, rows, prefixBytes, postfixBytes);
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

std::vector<size_t> Document::RecordsNotIn(Category category, const std::string& path) const {
    return NamingFile(path, [&] {
        std::unique_ptr<File> other = env_->Open(path, OpenMode::kReadOnly);
        return velmoran::RecordsNotIn(scene_->document(), category, *other);
    });
}

bool Document::Delete(Category category, std::vector<size_t> rows) {
    SceneDocument& records = scene_->document();
    const size_t count = RecordCount(records, category);
    std::erase_if(rows, [count](size_t row) { return row >= count; });
    if (rows.empty())
        return false;
    history_.Add(DeleteRecords(records, category, std::move(rows)), records);
    return true;
}

std::unique_ptr<SceneImportModel> Document::OpenOtherScene(
    const std::string& path, const std::function<void(int)>& progress) const {
    return NamingFile(path, [&] {
        return std::make_unique<SceneImportModel>(env_, path, codePage_, language_, progress);
    });
}

bool Document::ImportFrom(const SceneImportModel& other) {
    if (other.chosen().empty())
        return false;
    SceneDocument& records = scene_->document();
    std::optional<SceneImportStep> step =
        CopyRecordsFrom(other.document(), other.category(), other.chosen(), records);
    if (!step)
        return false;
    history_.Add(std::move(*step), records);
    return true;
}

std::unique_ptr<ModMergeModel> Document::OpenMod(const std::string& mod,
                                                 const std::string& original) const {
    std::unique_ptr<File> base;
    std::unique_ptr<SceneKeys> base_keys;
    NamingFile(original, [&] {
        base = LockFileAt(*env_, original, LockMode::kShared);
        base_keys = std::make_unique<SceneKeys>(*base);
    });
    std::unique_ptr<File> mod_file;
    std::unique_ptr<SceneKeys> mod_keys;
    NamingFile(mod, [&] {
        mod_file = LockFileAt(*env_, mod, LockMode::kShared);
        mod_keys = std::make_unique<SceneKeys>(*mod_file, *base, *base_keys);
    });
    return NamingFile(mod, [&] {
        return std::make_unique<ModMergeModel>(std::move(mod_file), *mod_keys, *base, *base_keys,
                                               scene_->document(), codePage_, language_);
    });
}

std::optional<AppliedMergeCounts> Document::ApplyMod(ModMergeModel& mod, Category shown) {
    SceneDocument& records = scene_->document();
    MergeStep step;
    step.category = shown;
    step.merge = ApplyMerge(records, mod.plan(), mod.mod(), mod.sides());
    const AppliedMergeCounts counts{step.merge.changesApplied, step.merge.conflictsMine,
                                    step.merge.conflictsOthers};
    if (step.merge.changesApplied == 0 && step.merge.conflictsOthers == 0)
        return std::nullopt;
    history_.Add(std::move(step), records);
    return counts;
}

std::vector<FolderExportFile> Document::PlanFolderExport(Category category,
                                                         std::vector<size_t> rows,
                                                         const std::string& folder) const {
    const SceneDocument& records = scene_->document();
    const size_t count = RecordCount(records, category);
    // Names met again are numbered in ascending order of the records.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<NamedRecord> named;
    for (const size_t row : rows) {
        if (row < count)
            named.push_back({row, Decode(NameText(RecordName(records, category, row)))});
    }
    const std::vector<std::string> names = ExportFileNames(named);
    std::vector<FolderExportFile> files;
    files.reserve(named.size());
    for (size_t i = 0; i < named.size(); ++i) {
        const std::string path = PathInFolder(folder, names[i]);
        // A link, a folder or a pipe at a name is refused here, before any file is written.
        const bool exists = NamingFile(
            path, [&] { return CheckWriteTarget(*env_, path, Replacing::kPlainFile); });
        files.push_back({named[i].index, names[i], path, exists});
    }
    return files;
}

void Document::ExportWhole(Category category, const FolderExportFile& file) const {
    NamingFile(file.path, [&] {
        // A file that was not there when the export was planned is not replaced: it may be
        // one that this export wrote under a name the file system holds equal.
        WriteFileWhole(*env_, file.path, RecordChunk(scene_->document(), category, file.index),
                       file.exists ? Replacing::kPlainFile : Replacing::kNothing,
                       /*flush=*/false);
    });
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
    return FindName(scene_->document(), category, rows, text, codePage_, fold_);
}

void Document::SetLanguage(Language language) {
    language_ = language;
    WriteLanguage(settings_, kLanguageKey, language);
}

void Document::RecallDialog(FileDialog& dialog) const {
    dialog.Folder = ReadPath(settings_, DialogKey(dialog, "folder")).value_or("");
    dialog.FileName = ReadPath(settings_, DialogKey(dialog, "fileName")).value_or("");
}

void Document::RememberDialog(const FileDialog& dialog) {
    WriteText(settings_, DialogKey(dialog, "folder"), dialog.Folder);
    WriteText(settings_, DialogKey(dialog, "fileName"), dialog.FileName);
}

}  // namespace velmoran
