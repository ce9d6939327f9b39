#pragma once

// The command line and standard output on Windows. Arguments come as UTF-16 and are turned
// into UTF-8 once, at the entry. Output is UTF-8 throughout the tool: ConsoleBuffer writes it
// as UTF-8 bytes to a pipe or a file, and as wide text to a console window, where the
// console's own code page would garble every character outside ASCII.

#ifdef _WIN32

#include <array>
#include <streambuf>
#include <string>
#include <vector>

namespace velmoran::cli {

std::vector<std::string> Utf8Arguments(int argc, const wchar_t* const* argv);

// A stream buffer over a Windows handle (standard output or error). A failed write fails the
// buffer for good, so the stream in front of it goes bad and stays bad.
class ConsoleBuffer : public std::streambuf {
  public:
    explicit ConsoleBuffer(void* handle);
    ~ConsoleBuffer() override;
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

    bool isConsole() const { return console_; }

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    // Writes what is buffered. To a console, the bytes of a character that is not complete
    // yet stay behind for the next write, unless `all`.
    bool Flush(bool all);

    void* handle_;
    bool console_;
    bool failed_ = false;
    std::array<char, 4096> buffer_{};
};

}  // namespace velmoran::cli

#endif
