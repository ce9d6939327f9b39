#pragma once

// An Env that passes every call to a real one but fails chosen calls on purpose: the k-th
// write, sync, read, open, replace, lock or temporary-file creation, with a given error, a write
// that puts only part of its bytes down before the disk is full, a replace refused, or a lock
// that another program holds.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "support/forwarding_env.h"

namespace velmoran::testing {

enum class FaultOp {
    kNone,
    kRead,
    kWrite,
    kShortWrite,  // half the bytes are written, then "Disk full"
    kSync,
    kReplace,
    kCreateTemporary,
    kCreateBackup,
    kTruncate,
    kReserve,
    kRefuseReplace,  // ReplaceFile returns false: the file cannot take the other's place
    kOpen,
    kLock,              // taking a file's lock, waiting or not
    kBusyLock,          // TryLock answers false: another program holds the lock
    kCreateUserBackup,  // a backup in the user's backup folder
    kGrowingReserve,    // a reservation that lengthens the file, then fails with "Disk full"
};

// What a call throws once the program is "killed" (ErrorEnv::KillAtNth): no velmoran::Error,
// so that nothing treats it as a failure to recover from, and every later call throws it too,
// so that no clean-up reaches the disk, as none would after SIGKILL.
struct Killed {};

class ErrorEnv final : public ForwardingEnv {
  public:
    explicit ErrorEnv(Env* base) : ForwardingEnv(base) {}

    // Fail the `nth` (counted from 1) call of `op` with input/output code `code`; forgets
    // earlier faults and starts counting afresh.
    void FailNth(FaultOp op, int nth, int code) {
        Clear();
        AlsoFailNth(op, nth, code);
    }
    // The program dies at the `nth` call of `op`: that call and every later one of this env
    // and its files throw Killed, before they do anything. With kShortWrite, the write puts
    // half its bytes down first.
    void KillAtNth(FaultOp op, int nth) {
        Clear();
        faults_.push_back({op, nth, kKill});
    }
    bool killed() const { return killed_; }
    // One more fault besides those already set.
    void AlsoFailNth(FaultOp op, int nth, int code) { faults_.push_back({op, nth, code}); }
    void Clear() {
        faults_.clear();
        counts_ = {};
        fired_ = false;
        killed_ = false;
    }
    // How many calls of `op` were seen since the last FailNth (or ever).
    int Count(FaultOp op) const { return counts_[static_cast<int>(op)]; }
    bool fired() const { return fired_; }

    std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
    std::unique_ptr<File> Create(const std::string& path) override;
    std::unique_ptr<File> CreateTemporaryBeside(const std::string& beside) override;
    std::unique_ptr<File> CreateBackupBeside(const std::string& beside) override;
    std::unique_ptr<File> CreateBackupInUserFolder(const std::string& beside) override;
    bool ReplaceFile(const std::string& from, const std::string& to) override;
    std::string KeepBackup(const std::string& partial, const BackupContent& content) override;
    std::string FindBackup(const std::string& path) override;
    void RemoveBackups(const std::string& path) override;
    void RemoveFile(const std::string& path) override;
    std::string ResolveLinks(const std::string& path) override;
    FileStamp Stamp(const std::string& path) override;
    PathKind KindOf(const std::string& path) override;

    // Called by the wrapped files: true when this call of `op` is one to fail; code() then
    // tells with what.
    bool Hit(FaultOp op);
    int code() const { return code_; }
    // Throws Killed once the program is dead.
    void Alive() const {
        if (killed_)
            throw Killed{};
    }

  private:
    std::unique_ptr<File> Wrap(std::unique_ptr<File> file);

    static constexpr int kKill = -1;

    struct Fault {
        FaultOp op;
        int nth;
        int code;
    };
    std::vector<Fault> faults_;
    int code_ = 0;
    bool fired_ = false;
    bool killed_ = false;
    std::array<int, 18> counts_{};
};

}  // namespace velmoran::testing
