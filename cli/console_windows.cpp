// Windows: the UTF-16 command line as UTF-8 arguments, and ConsoleBuffer's writes to a
// console, a pipe or a file.

#include "cli/console.h"

#include "platform/windows_api.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/utf16.h"

namespace velmoran::cli {
namespace {

// Where the incomplete UTF-8 sequence at the end of `bytes` starts, or bytes.size() when the
// text ends with a whole character.
size_t CompletePrefix(std::string_view bytes) {
    size_t n = bytes.size();
    // A UTF-8 character takes at most four bytes, so an unfinished one has at most three at the
    // end of the text; looking back further is pointless.
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        auto b = static_cast<unsigned char>(bytes[n - back]);
        if ((b & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back for its lead
        // The lead byte gives the length of the whole character. For "a" E2 82, back = 2 finds E2
        // with length 3 > 2, so the result is 3 - 2 = 1 and only "a" is written; once the third
        // byte is there, back = 3 and the result is n. A byte that is no valid lead counts as 1,
        // so it is passed on instead of being held back.
        size_t length = b < 0x80           ? 1
                        : (b >> 5) == 0x6  ? 2
                        : (b >> 4) == 0xE  ? 3
                        : (b >> 3) == 0x1E ? 4
                                           : 1;
        return length > back ? n - back : n;
    }
    // Reached for empty text, or when the last three bytes are all continuation bytes, as in a
    // finished four-byte character.
    return n;
}

bool WriteBytes(HANDLE handle, const char* data, size_t size) {
    while (size > 0) {
        // WriteFile takes a 32-bit count, so a larger size goes out in pieces; the loop also picks
        // up after a partial write.
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        DWORD written = 0;
        // A call that succeeds but writes nothing counts as a failure, since otherwise the loop
        // would never end.
        if (!::WriteFile(handle, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool WriteWide(HANDLE handle, std::wstring_view text) {
    while (!text.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 8192));
        DWORD written = 0;
        if (!::WriteConsoleW(handle, text.data(), chunk, &written, nullptr) || written == 0)
            return false;
        text.remove_prefix(written);
    }
    return true;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, const wchar_t* const* argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(WideToUtf8(argv[i]));
    return args;
}

ConsoleBuffer::ConsoleBuffer(void* handle) : handle_(handle) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console handle, so for a pipe or a file console_ is false
    // and Flush writes plain bytes.
    console_ = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
               ::GetConsoleMode(static_cast<HANDLE>(handle), &mode) != 0;
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

ConsoleBuffer::~ConsoleBuffer() {
    // No later write can complete a character now, so even an unfinished one is written out.
    Flush(true);
}

ConsoleBuffer::int_type ConsoleBuffer::overflow(int_type c) {
    if (!Flush(false))
        return traits_type::eof();
    // Flush has left at most three bytes in the 4096-byte buffer, so there is room for c. With eof
    // there is nothing to store and the call is just a flush.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int ConsoleBuffer::sync() {
    return Flush(false) ? 0 : -1;
}

bool ConsoleBuffer::Flush(bool all) {
    if (failed_)
        return false;
    std::string_view pending(pbase(), static_cast<size_t>(pptr() - pbase()));
    size_t done = pending.size();
    bool ok = true;
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
        // Without a usable handle, flushing nothing still succeeds; the first flush with text in
        // the buffer fails.
        ok = pending.empty();
    } else if (console_) {
        done = all ? pending.size() : CompletePrefix(pending);
        ok = WriteWide(static_cast<HANDLE>(handle_), Utf8ToWide(pending.substr(0, done)));
    } else {
        ok = WriteBytes(static_cast<HANDLE>(handle_), pending.data(), pending.size());
    }
    if (!ok) {
        failed_ = true;
        setp(buffer_.data(), buffer_.data());  // no room: every later write fails too
        return false;
    }
    size_t left = pending.size() - done;
    // The kept bytes can overlap their new place, for instance when done is 1 and left is 3, hence
    // memmove.
    std::memmove(buffer_.data(), pending.data() + done, left);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    // setp puts the write position back at the start; without this step the next character would
    // overwrite the kept bytes.
    pbump(static_cast<int>(left));
    return true;
}

}  // namespace velmoran::cli
