// ErrorEnv: every call passed to a real Env, the chosen ones failed.

#include "support/error_env.h"

#include <algorithm>

#include "platform/error.h"

namespace velmoran::testing {
namespace {

// Calls that can fail ask the env first, through Check or Hit, and reach the wrapped file only
// when no fault is due. The counts live in the env, not here, so a fault on the third write
// strikes whichever of the env's files makes it. The env is held by reference and must outlive the
// file.
class ErrorFile final : public ForwardingFile {
  public:
    ErrorFile(std::unique_ptr<File> base, ErrorEnv& env)
        : ForwardingFile(std::move(base)), env_(env) {}

    void Read(void* buffer, size_t n) override {
        Check(FaultOp::kRead);
        base().Read(buffer, n);
    }
    void Write(const void* data, size_t n) override {
        // Stands outside the try, so a kill due on kWrite puts no bytes down. A write that fails
        // here is not counted as a kShortWrite call.
        Check(FaultOp::kWrite);
        bool short_write = false;
        try {
            short_write = env_.Hit(FaultOp::kShortWrite);
        } catch (const Killed&) {
            base().Write(data, n / 2);  // killed part way through the write
            throw;
        }
        if (short_write) {
            // Part of the bytes reach the file, then the disk is full.
            base().Write(data, n / 2);
            throw Error::Io(kDiskFull);
        }
        base().Write(data, n);
    }
    void Close() override {
        env_.Alive();
        base().Close();
    }
    void Truncate(uint64_t length) override {
        Check(FaultOp::kTruncate);
        base().Truncate(length);
    }
    void Reserve(uint64_t length) override {
        Check(FaultOp::kReserve);
        if (env_.Hit(FaultOp::kGrowingReserve)) {
            // As a reservation on a full disk may: the file is longer, and the call fails.
            const uint64_t size = base().Size();
            // Half the growth, rounded up, so that even one extra byte lengthens the file: from
            // 100 to 201 the size becomes 100 + 102 / 2 = 151. Going through base() keeps this
            // from counting as a kTruncate call.
            if (length > size)
                base().Truncate(size + (length - size + 1) / 2);
            throw Error::Io(kDiskFull);
        }
        base().Reserve(length);
    }
    void Sync() override {
        Check(FaultOp::kSync);
        base().Sync();
    }
    void Lock(LockMode mode) override {
        Check(FaultOp::kLock);
        base().Lock(mode);
    }
    bool TryLock(LockMode mode) override {
        // Shares its count with Lock, so the second kLock call may be either kind.
        Check(FaultOp::kLock);
        if (env_.Hit(FaultOp::kBusyLock))
            return false;
        return base().TryLock(mode);
    }

  private:
    void Check(FaultOp op) {
        if (env_.Hit(op))
            throw Error::Io(env_.code());
    }

    ErrorEnv& env_;
};

}  // namespace

bool ErrorEnv::Hit(FaultOp op) {
    Alive();
    // Calls are counted even when no fault is set. The enum value is the index, so it must stay
    // below the size of counts_.
    int count = ++counts_[static_cast<int>(op)];
    // With a fault at nth 3, calls one and two return false, the third true and the fourth false
    // again, because the count has moved on. A fault added for a number already passed never
    // fires.
    for (const auto& fault : faults_) {
        if (fault.op == op && fault.nth == count) {
            if (fault.code == kKill) {
                // Set before the throw, so that Alive stops the calls that follow. A kill leaves
                // fired_ as it was.
                killed_ = true;
                throw Killed{};
            }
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
    if (Hit(FaultOp::kOpen))
        throw Error::Io(code_);
    return Wrap(ForwardingEnv::Open(path, mode));
}

std::unique_ptr<File> ErrorEnv::Create(const std::string& path) {
    Alive();
    return Wrap(ForwardingEnv::Create(path));
}

std::unique_ptr<File> ErrorEnv::CreateTemporaryBeside(const std::string& beside) {
    if (Hit(FaultOp::kCreateTemporary))
        throw Error::Io(code_);
    return Wrap(ForwardingEnv::CreateTemporaryBeside(beside));
}

std::unique_ptr<File> ErrorEnv::CreateBackupBeside(const std::string& beside) {
    if (Hit(FaultOp::kCreateBackup))
        throw Error::Io(code_);
    return Wrap(ForwardingEnv::CreateBackupBeside(beside));
}

std::unique_ptr<File> ErrorEnv::CreateBackupInUserFolder(const std::string& beside) {
    if (Hit(FaultOp::kCreateUserBackup))
        throw Error::Io(code_);
    return Wrap(ForwardingEnv::CreateBackupInUserFolder(beside));
}

bool ErrorEnv::ReplaceFile(const std::string& from, const std::string& to) {
    if (Hit(FaultOp::kReplace))
        throw Error::Io(code_);
    // Counts only replacements that got past kReplace. A refusal is an answer, not an error: the
    // base env is not asked and nothing is thrown.
    if (Hit(FaultOp::kRefuseReplace))
        return false;
    return ForwardingEnv::ReplaceFile(from, to);
}

std::string ErrorEnv::KeepBackup(const std::string& partial, const BackupContent& content) {
    // No FaultOp belongs to this call; only an earlier kill stops it.
    Alive();
    return ForwardingEnv::KeepBackup(partial, content);
}

std::string ErrorEnv::FindBackup(const std::string& path) {
    Alive();
    return ForwardingEnv::FindBackup(path);
}

void ErrorEnv::RemoveBackups(const std::string& path) {
    Alive();
    ForwardingEnv::RemoveBackups(path);
}

void ErrorEnv::RemoveFile(const std::string& path) {
    Alive();
    ForwardingEnv::RemoveFile(path);
}

std::string ErrorEnv::ResolveLinks(const std::string& path) {
    Alive();
    return ForwardingEnv::ResolveLinks(path);
}

FileStamp ErrorEnv::Stamp(const std::string& path) {
    Alive();
    return ForwardingEnv::Stamp(path);
}

PathKind ErrorEnv::KindOf(const std::string& path) {
    Alive();
    return ForwardingEnv::KindOf(path);
}

}  // namespace velmoran::testing
