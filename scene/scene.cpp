#include "scene/scene.h"

#include "platform/error.h"
#include "scene/file_io.h"
#include "scene/scene_writer.h"

namespace velmoran {

void Scene::Open(const std::string& path, const ProgressCallback& progress) {
    std::unique_ptr<File> file = env_->Open(path, OpenMode::kReadWrite);
    // Taken before reading, so that a change made while the file is read shows as well.
    FileStamp stamp = file->Stamp();
    SceneDocument document = ReadScene(*file, progress);
    // Only a complete document takes the place of the current one.
    document_ = std::move(document);
    sceneFile_ = std::move(file);
    path_ = path;
    sceneFileReplaced_ = false;
    stamp_ = stamp;
}

bool Scene::ChangedOnDisk() const {
    if (!sceneFile_)
        return false;
    try {
        return env_->Stamp(path_) != stamp_;
    } catch (const Error&) {
        return true;  // gone, or no longer reachable
    }
}

std::optional<FileStamp> Scene::ReplaceThroughTemporary(const std::string& target) {
    std::unique_ptr<File> temporary;
    try {
        temporary = env_->CreateTemporaryBeside(target);
    } catch (const Error&) {
        return std::nullopt;
    }
    std::string temporary_path = temporary->Path();
    FileStamp stamp;
    try {
        FileWriter out(*temporary, WriteBufferSize(document_));
        WriteScene(out, document_);
        out.Flush();
        temporary->Sync();
        stamp = temporary->Stamp();
        temporary->Close();
        env_->ReplaceFile(temporary_path, target);
    } catch (...) {
        temporary.reset();
        try {
            env_->RemoveFile(temporary_path);
        } catch (const Error&) {
            // Nothing more can be done about a leftover temporary file.
        }
        throw;
    }
    return stamp;
}

FileStamp Scene::WriteInPlace(File& file) {
    // Reserve the whole new length first, so that a full disk fails before the first old
    // byte is overwritten.
    file.Reserve(SceneByteLength(document_));
    file.Seek(0);
    FileWriter out(file, WriteBufferSize(document_));
    WriteScene(out, document_);
    out.Flush();
    file.Truncate(out.written());
    file.Sync();
    return file.Stamp();
}

void Scene::Save() {
    if (!sceneFile_)
        throw Error::Io(kFileNotOpen);
    std::string target = env_->ResolveLinks(path_);
    std::optional<FileStamp> replaced = ReplaceThroughTemporary(target);
    if (!replaced) {
        if (sceneFileReplaced_) {
            // The handle names a file that an earlier save replaced: write the scene file.
            sceneFile_ = env_->Open(path_, OpenMode::kReadWrite);
            sceneFileReplaced_ = false;
        }
        stamp_ = WriteInPlace(*sceneFile_);
        return;
    }
    stamp_ = *replaced;
    // The scene file is now the new one; keep it open in place of the old.
    try {
        sceneFile_ = env_->Open(path_, OpenMode::kReadWrite);
        sceneFileReplaced_ = false;
    } catch (const Error&) {
        // The content is safely on disk; the old handle still marks the scene as open and
        // the next save goes by the path again.
        sceneFileReplaced_ = true;
    }
}

void Scene::SaveCopy(const std::string& path) {
    std::string target = env_->ResolveLinks(path);
    if (ReplaceThroughTemporary(target))
        return;
    std::unique_ptr<File> file;
    try {
        file = env_->Open(target, OpenMode::kReadWrite);
    } catch (const Error&) {
        file = env_->Create(target);
    }
    WriteInPlace(*file);
    file->Close();
}

}  // namespace velmoran
