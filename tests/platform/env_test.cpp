// What a file layer gets from Env when it does not say otherwise: no backups, and what is at
// a path told by what an open of it makes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/memory_env.h"

namespace velmoran {
namespace {

// Files in memory, with only the calls every file layer must have; an open of a path named in
// `failing` fails with its code.
class PlainEnv final : public Env {
  public:
    std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
        if (path == failing)
            throw Error::Io(code);
        return files.Open(path, mode);
    }
    std::unique_ptr<File> Create(const std::string& path) override { return files.Create(path); }
    std::unique_ptr<File> CreateTemporaryBeside(const std::string& beside) override {
        return files.CreateTemporaryBeside(beside);
    }
    std::unique_ptr<File> CreateBackupBeside(const std::string& beside) override {
        return files.CreateBackupBeside(beside);
    }
    std::unique_ptr<File> CreateBackupInUserFolder(const std::string& beside) override {
        return files.CreateBackupInUserFolder(beside);
    }
    std::string FindBackup(const std::string& path) override { return files.FindBackup(path); }
    bool ReplaceFile(const std::string& from, const std::string& to) override {
        return files.ReplaceFile(from, to);
    }
    void RemoveFile(const std::string& path) override { files.RemoveFile(path); }
    std::string ResolveLinks(const std::string& path) override { return path; }

    MemoryEnv files;
    std::string failing;
    int code = 0;
};

TEST(Env, WhatIsAtAPathIsWhatAnOpenMakesOfIt) {
    PlainEnv env;
    env.files.Put("/scene2.bin", "bytes");
    EXPECT_EQ(env.KindOf("/scene2.bin"), PathKind::kPlainFile);
    EXPECT_EQ(env.KindOf("/gone.bin"), PathKind::kMissing);
    const struct {
        int code;
        PathKind kind;
    } cases[] = {
        {kFileNotFound, PathKind::kMissing},
        {kInvalidFilename, PathKind::kMissing},
        {kAccessDenied, PathKind::kOther},
    };
    env.failing = "/odd";
    for (const auto& c : cases) {
        env.code = c.code;
        EXPECT_EQ(env.KindOf("/odd"), c.kind) << c.code;
    }
}

TEST(Env, AFileLayerWithoutBackupsKeepsNoneAndRemovesNothing) {
    PlainEnv env;
    env.files.Put("/scene2.bin", "bytes");
    env.files.Put("/scene2.bin.partial", "old bytes");
    try {
        env.KeepBackup("/scene2.bin.partial", {9, 0});
        FAIL() << "a backup was kept";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), kAccessDenied);
    }
    env.RemoveBackups("/scene2.bin");
    EXPECT_EQ(env.files.FileCount(), 2u);
}

}  // namespace
}  // namespace velmoran
