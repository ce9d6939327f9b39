// The Windows console layer: arguments as UTF-8, and output to pipes and consoles.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "cli/console.h"

namespace velmoran::cli {
namespace {

// Owns both ends of an anonymous pipe. The requested 65536 bytes leave room for a test to write
// everything first and read it afterwards on the same thread, with no reader draining the pipe
// meanwhile.
class Pipe {
  public:
    Pipe() { EXPECT_TRUE(::CreatePipe(&read_, &write_, nullptr, 1 << 16)); }
    ~Pipe() {
        CloseRead();
        if (write_)
            ::CloseHandle(write_);
    }
    HANDLE write() const { return write_; }
    void CloseRead() {
        if (read_)
            ::CloseHandle(read_);
        // The null marks the end as closed, so the destructor's own call does nothing after a test
        // has closed it early.
        read_ = nullptr;
    }
    // Returns at most `size` bytes, cut to the count received. The write end is still open here,
    // so reading an empty pipe would block rather than report the end.
    std::string Read(DWORD size) {
        std::string bytes(size, '\0');
        DWORD got = 0;
        EXPECT_TRUE(::ReadFile(read_, bytes.data(), size, &got, nullptr));
        bytes.resize(got);
        return bytes;
    }

  private:
    HANDLE read_ = nullptr;
    HANDLE write_ = nullptr;
};

TEST(Utf8Arguments, EachArgumentBecomesUtf8) {
    const wchar_t* argv[] = {L"velmoran-cli.exe", L"\u65E5\u672C\\scene2.bin", L"\uFF11\uFF12",
                             L"\u0414\u043E\u043C", L"a\u00A0b"};
    auto args = Utf8Arguments(5, argv);
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0], "velmoran-cli.exe");
    EXPECT_EQ(args[1], "\xE6\x97\xA5\xE6\x9C\xAC\\scene2.bin");
    // Fullwidth digits must stay fullwidth: U+FF11 becomes EF BC 91, not an ASCII "1".
    EXPECT_EQ(args[2], "\xEF\xBC\x91\xEF\xBC\x92");
    EXPECT_EQ(args[3], "\xD0\x94\xD0\xBE\xD0\xBC");
    // The literal is split because a hex escape takes every hex digit after it, so "\xA0b" would
    // swallow the letter b.
    EXPECT_EQ(args[4],
              "a\xC2\xA0"
              "b");
}

TEST(ConsoleBuffer, PipeGetsTheUtf8BytesUnchanged) {
    Pipe pipe;
    const std::string text = "\xD0\xB4\xD0\xBE\xD0\xBC tree\n\xE6\x97\xA5\n";
    {
        ConsoleBuffer buffer(pipe.write());
        EXPECT_FALSE(buffer.isConsole());
        std::ostream out(&buffer);
        out << std::unitbuf;
        for (char c : text)  // a flush inside every character
            out << c;
        EXPECT_TRUE(out.good());
        std::string big(10000, 'x');  // more than the buffer holds
        out << big;
        EXPECT_TRUE(out.good());
    }
    // Takes exactly the 16 bytes of the text, leaving the x's for the next read, which asks for
    // more than 10000 so that surplus bytes would show.
    EXPECT_EQ(pipe.Read(static_cast<DWORD>(text.size())), text);
    EXPECT_EQ(pipe.Read(20000), std::string(10000, 'x'));
}

TEST(ConsoleBuffer, FailedWriteFailsTheStreamForGood) {
    Pipe pipe;
    pipe.CloseRead();
    ConsoleBuffer buffer(pipe.write());
    std::ostream out(&buffer);
    out << "lost" << std::flush;
    EXPECT_TRUE(out.bad());
    // Clears only the stream's state, so the second failure has to come from the buffer again.
    out.clear();
    out << "again" << std::flush;
    EXPECT_TRUE(out.bad());
}

TEST(ConsoleBuffer, ConsoleGetsWideText) {
    // Run from a pipe, the test has no console: it makes one of its own for this test.
    bool own_console = ::GetConsoleWindow() == nullptr && ::AllocConsole();
    // CONOUT$ opens the console's screen buffer even when standard output is redirected. Read
    // access is needed to query the cursor and read the cells back.
    HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(console, &info)) {
        if (console != INVALID_HANDLE_VALUE)
            ::CloseHandle(console);
        if (own_console)
            ::FreeConsole();
        // scripts/ci-windows.sh runs this test inside a terminal and asks for the console.
        if (std::getenv("VELMORAN_CONSOLE_REQUIRED"))
            FAIL() << "no console";
        GTEST_SKIP() << "no console";
    }
    // The row is noted before any output. The carriage return below moves to column 0, and the
    // text has no newline, so it starts at this position.
    COORD start{0, info.dwCursorPosition.Y};
    {
        ConsoleBuffer buffer(console);
        EXPECT_TRUE(buffer.isConsole());
        std::ostream out(&buffer);
        out << "\r" << std::flush;
        out << std::unitbuf;
        for (char c : std::string("\xD0\x94\xD0\xBE\xD0\xBC \xE6\x97\xA5"))  // "Дом 日", split
            out << c;
        EXPECT_TRUE(out.good());
    }
    wchar_t shown[5] = {};
    DWORD read = 0;
    ASSERT_TRUE(::ReadConsoleOutputCharacterW(console, shown, 5, start, &read));
    ::CloseHandle(console);
    if (own_console)
        ::FreeConsole();
    EXPECT_EQ(std::wstring(shown, read), L"\u0414\u043E\u043C \u65E5");
}

}  // namespace
}  // namespace velmoran::cli
