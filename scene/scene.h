#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"
#include "scene/records.h"
#include "scene/scene_reader.h"

namespace velmoran {

// The open scene: its document and the scene file it came from, which stays open for
// reading and writing (others may share it) until the next open replaces it.
class Scene {
  public:
    explicit Scene(Env* env = Env::Default()) : env_(env) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Reads the scene at `path`. On success its document and file replace the current ones
    // completely; on failure it throws and nothing changes.
    void Open(const std::string& path, const ProgressCallback& progress = {});

    // Writes the document into the scene file. The new content goes to a temporary file
    // beside it, which is flushed to disk and then put in the scene file's place (its
    // permissions kept; through a symbolic link, the link's target is replaced), so that a
    // failure leaves the old file as it was. Where no temporary file can be made, the content
    // is written in place after its whole length has been reserved. Before any open: "I/O
    // error 103", nothing written.
    void Save();

    // Writes the document to `path` the same safe way, leaving the scene file alone.
    void SaveCopy(const std::string& path);

    // True when the file at the scene's path is no longer the one that the last open or
    // successful save left there, or its content has been written since (by another
    // program): a save now would overwrite that change. False before any open.
    bool ChangedOnDisk() const;

    bool isOpen() const { return sceneFile_ != nullptr; }
    const std::string& path() const { return path_; }
    SceneDocument& document() { return document_; }
    const SceneDocument& document() const { return document_; }

  private:
    // Writes the document to `target` through a temporary file and returns the stamp of the
    // written file, or nothing when no temporary file can be made beside `target`.
    std::optional<FileStamp> ReplaceThroughTemporary(const std::string& target);
    // Writes the document over the content of `file`; returns the stamp of the written file.
    FileStamp WriteInPlace(File& file);

    Env* env_;
    SceneDocument document_;
    std::unique_ptr<File> sceneFile_;
    // sceneFile_ names the file that a save replaced, because the new one could not be opened.
    bool sceneFileReplaced_ = false;
    std::string path_;
    // The scene file as the last open or save left it.
    FileStamp stamp_;
};

}  // namespace velmoran
