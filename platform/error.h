#pragma once

// velmoran::Error, the program's one error type, and the input/output error codes.

#include <stdexcept>
#include <string>
#include <utility>

namespace velmoran {

// Codes the file layer sets itself; every other code is the system's own.
enum IoCode : int {
    kFileNotFound = 2,
    kInvalidFilename = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kReadBeyondEnd = 100,
    kDiskFull = 101,
    kFileNotOpen = 103,
    kDeviceError = 1117,  // a device failed the operation; shown as "I/O error 1117"
    // The file's content is not of the kind asked for (an exchange file that is none); the
    // error carries its own text.
    kWrongKindOfFile = 11,
};

// The one error type of the program. `message()` is the exact text shown to the user;
// `code()` is the input/output error code for file errors and 0 for every other error
// (conversions, ranges, malformed chunks).
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message, int code = 0)
        : std::runtime_error(message), code_(code) {}

    // An input/output error with the text that belongs to `code`.
    static Error Io(int code);

    int code() const { return code_; }
    bool isIo() const { return code_ != 0; }
    std::string message() const { return what(); }

  private:
    int code_;
};

// An error met while working on a file: the error as it came (its text and code) and that
// file. Where it is shown, the file is named beside the text: the tool as "FILE: text", the
// editor on a second line.
class FileError : public Error {
  public:
    FileError(std::string file, const Error& error) : Error(error), file_(std::move(file)) {}
    const std::string& file() const { return file_; }

  private:
    std::string file_;
};

// "File not found", "Disk full", ..., or "I/O error <code>" for codes without a text.
std::string IoErrorText(int code);

// An existing path that names a device, a pipe or anything else but a plain file or a
// folder; the error has code kAccessDenied.
inline constexpr const char* kNotRegularFileText = "Not a regular file";

// Texts of the run time's own errors.
inline constexpr const char* kRangeCheckError = "Range check error";
inline constexpr const char* kOutOfMemory = "Out of memory";
// An exception that is no std::exception, caught at an error boundary.
inline constexpr const char* kUnknownError = "Unknown error";

}  // namespace velmoran
