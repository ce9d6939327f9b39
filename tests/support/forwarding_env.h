/*
 * Hands each call on a file or an env to the object it wraps and returns the answer unchanged. The
 * file wrapper owns its target, while the env wrapper only borrows one. Files made by the wrapped
 * env come back as they are, not inside a ForwardingFile, so a derived env that wants to see reads
 * and writes has to wrap them itself, as ErrorEnv does.
 */
#pragma once

// A file layer that passes every call to another one. Test file layers derive from these and
// override only the calls they change, so that a new call of the file layer needs adding in
// one place.

#include <memory>
#include <string>
#include <utility>

#include "platform/env.h"

namespace velmoran::testing {

class ForwardingFile : public File {
  public:
    // Must not be null: the methods dereference it without a check. Destroying the wrapper
    // destroys the wrapped file too.
    explicit ForwardingFile(std::unique_ptr<File> base) : base_(std::move(base)) {}

    void Read(void* buffer, size_t n) override { base_->Read(buffer, n); }
    void Write(const void* data, size_t n) override { base_->Write(data, n); }
    void Seek(uint64_t position) override { base_->Seek(position); }
    uint64_t Position() override { return base_->Position(); }
    uint64_t Size() override { return base_->Size(); }
    void Truncate(uint64_t length) override { base_->Truncate(length); }
    void Reserve(uint64_t length) override { base_->Reserve(length); }
    void Sync() override { base_->Sync(); }
    void Close() override { base_->Close(); }
    FileStamp Stamp() override { return base_->Stamp(); }
    void Lock(LockMode mode) override { base_->Lock(mode); }
    bool TryLock(LockMode mode) override { return base_->TryLock(mode); }
    const std::string& Path() const override { return base_->Path(); }

  protected:
    // Lets a derived class reach the wrapped file without passing through its own overrides;
    // ErrorFile writes half a buffer this way without counting a second write.
    File& base() { return *base_; }

  private:
    std::unique_ptr<File> base_;
};

class ForwardingEnv : public Env {
  public:
    // Not owned, so the base env must outlive this one.
    explicit ForwardingEnv(Env* base) : base_(base) {}

    std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
        return base_->Open(path, mode);
    }
    std::unique_ptr<File> Create(const std::string& path) override { return base_->Create(path); }
    std::unique_ptr<File> CreateTemporaryBeside(const std::string& beside) override {
        return base_->CreateTemporaryBeside(beside);
    }
    std::unique_ptr<File> CreateBackupBeside(const std::string& beside) override {
        return base_->CreateBackupBeside(beside);
    }
    std::unique_ptr<File> CreateBackupInUserFolder(const std::string& beside) override {
        return base_->CreateBackupInUserFolder(beside);
    }
    // Virtual calls that the base makes on itself while doing this do not come back through a
    // derived class's overrides, so ErrorEnv does not count them.
    std::string KeepBackup(const std::string& partial, const BackupContent& content) override {
        return base_->KeepBackup(partial, content);
    }
    std::string FindBackup(const std::string& path) override { return base_->FindBackup(path); }
    void RemoveBackups(const std::string& path) override { base_->RemoveBackups(path); }
    PathKind KindOf(const std::string& path) override { return base_->KindOf(path); }
    bool ReplaceFile(const std::string& from, const std::string& to) override {
        return base_->ReplaceFile(from, to);
    }
    void RemoveFile(const std::string& path) override { base_->RemoveFile(path); }
    std::string ResolveLinks(const std::string& path) override { return base_->ResolveLinks(path); }
    FileStamp Stamp(const std::string& path) override { return base_->Stamp(path); }

  protected:
    Env* base() { return base_; }

  private:
    Env* base_;
};

}  // namespace velmoran::testing
