#pragma once

// The boxes the editor shows besides its window: the three file dialogs, the error box and
// the questions about unsaved work. The editor keeps each file dialog's state (`FileDialog`)
// and asks a `Dialogs` only to show a box; tests answer them from a script.
// Texts and paths are UTF-8.

#include <string>
#include <vector>

namespace velmoran {

class ModMergeDialog;
class SceneImportModel;

enum class FileDialogKind {
    kOpen,      // one file; a typed name is returned even when no such file exists
    kOpenMany,  // several files at once; typed names of missing files are returned too
    kSave,      // one file; no question before replacing a file; no default extension
    kFolder,    // one existing folder; returns its path
};

// What a window needs to show one file dialog.
struct FileDialogRequest {
    std::string name;  // the component's name: "sceneopen", "opendnc" or "SaveDialog1"
    FileDialogKind kind = FileDialogKind::kOpen;
    std::string filterLabel;    // "scene2.bin"
    std::string filterPattern;  // "*.bin"
    std::string fileName;       // the proposed name: a bare name, a full path, or empty
    std::string folder;         // the folder to start in: the one last used, or empty
    std::string title = {};     // the dialog's title; empty for the platform's own
};

// The answer to "save the changes first?".
enum class UnsavedChoice { kSave, kDiscard, kCancel };

// The answer to "files of these names exist already": replace them, leave them and write the
// others, or write nothing.
enum class ExistingFilesChoice { kReplace, kSkip, kCancel };

// The title of every box, in both languages.
inline constexpr const char* kAppTitle = "Velmoran";

// The captions of a question's buttons, in the window's language.
struct UnsavedButtons {
    std::string save;
    std::string discard;
    std::string cancel;
};
struct OverwriteButtons {
    std::string confirm;  // "Перезаписать", or "Сохранить" for a file that is gone
    std::string cancel;
};
struct ExistingFilesButtons {
    std::string replace;
    std::string skip;
    std::string cancel;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // Shows the file dialog and returns the chosen full paths in the order the dialog lists
    // them (one for kOpen and kSave), or nothing when cancelled.
    virtual std::vector<std::string> RunFileDialog(const FileDialogRequest& request) = 0;

    // The modal error box: `title`, the stop icon, `message` and one OK button; `details`,
    // when not empty, are shown on demand (the whole of a path the message shortens).
    virtual void ShowError(const std::string& title, const std::string& message,
                           const std::string& details) = 0;

    // Asks `question` with the buttons save, discard and cancel; closing the box is a cancel.
    virtual UnsavedChoice AskUnsaved(const std::string& title, const std::string& question,
                                     const UnsavedButtons& buttons) = 0;

    // Asks `question` with the buttons confirm and cancel; true for confirm. Closing the box
    // is a cancel.
    virtual bool AskOverwrite(const std::string& title, const std::string& question,
                              const OverwriteButtons& buttons) = 0;

    // Asks `question` with the buttons replace, skip and cancel; closing the box is a cancel.
    virtual ExistingFilesChoice AskExistingFiles(const std::string& title,
                                                 const std::string& question,
                                                 const ExistingFilesButtons& buttons) = 0;

    // Shows the import-from-scene dialog over the window, modal, in model.language(), until
    // "Импортировать" (true; the model then holds the chosen rows, see SceneImportModel::Accept)
    // or "Отмена" (false).
    virtual bool RunSceneImport(SceneImportModel& model) = 0;

    // Shows the apply-mod dialog over the window, modal, in dialog.language(), until
    // "Применить" with both sources read (true; dialog.model() then holds the sides chosen) or
    // "Отмена" (false).
    virtual bool RunModMerge(ModMergeDialog& dialog) = 0;
};

// A file dialog as a component of the window, with the state the commands rely on:
// - `FileName` starts each use with the name of the last use (or what a command put there);
//   confirming sets it to the (first) chosen file, cancelling leaves it as it was;
// - `Files` is emptied at the start of every use and filled only on confirm;
// - `Folder` is the folder of the last confirmed file (for kFolder, the folder chosen); the
//   next use starts there.
class FileDialog {
  public:
    FileDialog(std::string name, FileDialogKind kind, std::string filterLabel,
               std::string filterPattern);

    // Shows the dialog through `dialogs`, titled `title` (empty: the platform's title); true
    // when the user confirmed.
    bool Execute(Dialogs& dialogs, const std::string& title = {});

    const std::string& name() const { return name_; }

    std::string FileName;
    std::vector<std::string> Files;
    std::string Folder;

  private:
    std::string name_;
    FileDialogKind kind_;
    std::string filterLabel_;
    std::string filterPattern_;
};

// The folder part of a path ("" for a bare name) and the name part, for '/' and, on
// Windows, '\\' as separators.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
// How a folder is named to the user: its last part, or the whole path for a root ("/", "C:\\").
std::string FolderName(const std::string& folder);
// A UTF-8 path made absolute against the current folder.
std::string AbsolutePath(const std::string& path);

}  // namespace velmoran
