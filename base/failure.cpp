// Platform errors as failure numbers.
#include "base/failure.h"

#include <cerrno>

namespace con {

int failure_number_from_errno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;
    case EIO:
      return kDeviceIOError;
    case ENAMETOOLONG:
    case EINVAL:
      return kBadFileName;
    case EISDIR:
    case EBUSY:
    case EEXIST:
    case ETXTBSY:
      return kPathFileAccessError;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case EPIPE:
      return kDeviceFault;
    case ETIMEDOUT:
      return kDeviceTimeout;
    case ENOMEM:
      return kOutOfMemory;
    case EBADF:
      return kBadFileNameOrNumber;
    default:
      return kDeviceIOError;
  }
}

void throw_errno(int err, int place) { throw Failure(failure_number_from_errno(err), place); }

std::string failure_words(int number) {
  switch (number) {
    case kFileNotFound: return "file not found";
    case kPermissionDenied: return "permission denied";
    case kDiskFull: return "disk full";
    case kPathNotFound: return "folder not found";
    case kPathFileAccessError: return "path or file access error";
    case kDeviceIOError: return "input/output error";
    case kTooManyFiles: return "too many open files";
    default: return "failure " + std::to_string(number);
  }
}


}  // namespace con
