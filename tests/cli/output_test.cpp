// The tool's standard output buffer on a pipe: what goes in comes out whole, through a buffer
// smaller than the pieces, and a failed write is kept as the error of the stream.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "cli/output.h"
#include "platform/env.h"
#include "platform/error.h"

namespace velmoran::cli {
namespace {

struct Pipe {
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    std::string Drain() {
        ::close(fds[1]);
        fds[1] = -1;
        std::string bytes;
        char buffer[256];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<size_t>(n));
        return bytes;
    }
    int fds[2] = {-1, -1};
};

TEST(FdOutputBuffer, PassesEveryByteThroughASmallBuffer) {
    Pipe pipe;
    {
        FdOutputBuffer buffer(pipe.fds[1], 4);
        std::ostream out(&buffer);
        for (char c : std::string("abcde"))
            out.put(c);  // the fifth finds the buffer full
        out << "0123456789"
            << "xy" << 'z';  // longer than the buffer, then pieces that fit
        FlushChecked(out);
        out << "rest";  // sent when the buffer goes
    }
    const std::string expected = "abcde0123456789xyzrest";
    EXPECT_EQ(pipe.Drain(), expected);
}

TEST(FdOutputBuffer, KeepsTheErrorOfAFailedWrite) {
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
    Pipe pipe;
    ::close(pipe.fds[0]);  // no reader: every write fails with EPIPE
    pipe.fds[0] = -1;
    {
        FdOutputBuffer buffer(pipe.fds[1], 4);
        std::ostream out(&buffer);
        out << "more than four bytes";
        EXPECT_FALSE(out.good());
        EXPECT_EQ(buffer.errorCode(), MapSystemError(EPIPE));
        out.clear();
        out.put('x');                 // the buffer takes it, as there is room
        out << "another long piece";  // refused at once: the first error stands
        EXPECT_FALSE(out.good());
        EXPECT_EQ(buffer.errorCode(), MapSystemError(EPIPE));
        try {
            FlushChecked(out);
            ADD_FAILURE() << "a failed output flushes";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), MapSystemError(EPIPE));
        }
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
}  // namespace velmoran::cli
