#include "support/error_env.h"

#include <algorithm>

#include "platform/error.h"

namespace velmoran::testing {
namespace {

class ErrorFile final : public File {
  public:
    ErrorFile(std::unique_ptr<File> base, ErrorEnv& env) : base_(std::move(base)), env_(env) {}

    void Read(void* buffer, size_t n) override {
        if (env_.Hit(FaultOp::kRead))
            throw Error::Io(env_.code());
        base_->Read(buffer, n);
    }
    void Write(const void* data, size_t n) override {
        if (env_.Hit(FaultOp::kWrite))
            throw Error::Io(env_.code());
        if (env_.Hit(FaultOp::kShortWrite)) {
            // Part of the bytes reach the file, then the disk is full.
            base_->Write(data, n / 2);
            throw Error::Io(kDiskFull);
        }
        base_->Write(data, n);
    }
    void Seek(uint64_t position) override { base_->Seek(position); }
    uint64_t Position() override { return base_->Position(); }
    uint64_t Size() override { return base_->Size(); }
    void Truncate(uint64_t length) override {
        if (env_.Hit(FaultOp::kTruncate))
            throw Error::Io(env_.code());
        base_->Truncate(length);
    }
    void Reserve(uint64_t length) override {
        if (env_.Hit(FaultOp::kReserve))
            throw Error::Io(env_.code());
        base_->Reserve(length);
    }
    void Sync() override {
        if (env_.Hit(FaultOp::kSync))
            throw Error::Io(env_.code());
        base_->Sync();
    }
    void Close() override { base_->Close(); }
    FileStamp Stamp() override { return base_->Stamp(); }
    const std::string& Path() const override { return base_->Path(); }

  private:
    std::unique_ptr<File> base_;
    ErrorEnv& env_;
};

}  // namespace

bool ErrorEnv::Hit(FaultOp op) {
    int count = ++counts_[static_cast<int>(op)];
    for (const auto& fault : faults_) {
        if (fault.op == op && fault.nth == count) {
            code_ = fault.code;
            fired_ = true;
            return true;
        }
    }
    return false;
}

std::unique_ptr<File> ErrorEnv::Wrap(std::unique_ptr<File> file) {
    return std::make_unique<ErrorFile>(std::move(file), *this);
}

std::unique_ptr<File> ErrorEnv::Open(const std::string& path, OpenMode mode) {
    return Wrap(base_->Open(path, mode));
}

std::unique_ptr<File> ErrorEnv::Create(const std::string& path) {
    return Wrap(base_->Create(path));
}

std::unique_ptr<File> ErrorEnv::CreateTemporaryBeside(const std::string& beside) {
    if (Hit(FaultOp::kCreateTemporary))
        throw Error::Io(code_);
    return Wrap(base_->CreateTemporaryBeside(beside));
}

void ErrorEnv::ReplaceFile(const std::string& from, const std::string& to) {
    if (Hit(FaultOp::kReplace))
        throw Error::Io(code_);
    base_->ReplaceFile(from, to);
}

}  // namespace velmoran::testing
