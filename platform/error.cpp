// The texts of the input/output error codes.

#include "platform/error.h"

namespace velmoran {

std::string IoErrorText(int code) {
    switch (code) {
        case kFileNotFound:
            return "File not found";
        case kInvalidFilename:
            return "Invalid filename";
        case kTooManyOpenFiles:
            return "Too many open files";
        case kAccessDenied:
            return "File access denied";
        case kReadBeyondEnd:
            return "Read beyond end of file";
        case kDiskFull:
            return "Disk full";
        default:
            // Codes without a case, kFileNotOpen and kDeviceError among them, come out by number:
            // 103 gives "I/O error 103".
            return "I/O error " + std::to_string(code);
    }
}

Error Error::Io(int code) {
    // The code goes in beside its text; a code of 0 would make an error whose isIo() is false.
    return Error(IoErrorText(code), code);
}

}  // namespace velmoran
