/*
 * Tells whether two paths lead to one file by comparing the identity the system keeps for it, not
 * the text of the paths. On Windows each path is opened in turn and the volume serial number and
 * file index are compared; elsewhere stat gives the device and inode. A path that cannot be looked
 * at makes the answer false, even when both texts are equal.
 */
#include "platform/same_file.h"

#ifdef _WIN32
#include <windows.h>

#include <memory>
#endif

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace velmoran {

#ifdef _WIN32

namespace {

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty())
        return {};
    // The first call, without a buffer, only returns the length needed; the second fills the
    // string.
    int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          length);
    return wide;
}

bool Identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // Backup semantics are needed to open a folder; full sharing lets this succeed while others
    // have the file open.
    HANDLE handle = ::CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool ok = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    return ok;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return Identify(a, first) && Identify(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

#else

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    // Inode numbers are unique only within one device, so both must match.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

#endif

}  // namespace velmoran
