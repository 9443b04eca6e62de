#pragma once
// The status codes that file operations report, and the one place where a
// POSIX errno becomes such a code. Codes are signed 16-bit values; 0 is
// success.
#include <cerrno>
#include <cstdint>

namespace ferrow {

using OSErr = std::int16_t;

inline constexpr OSErr kNoErr = 0;
inline constexpr OSErr kDskFulErr = -34; // no space left on the file system
inline constexpr OSErr kNsvErr = -35; // no such volume
inline constexpr OSErr kIoErr = -36; // input/output error, and every other failure
inline constexpr OSErr kBdNamErr = -37; // bad name (too long, invalid characters)
inline constexpr OSErr kTmfoErr = -42; // too many files open
inline constexpr OSErr kFnfErr = -43; // file not found (also: empty path, vanished item)
inline constexpr OSErr kWPrErr = -44; // read-only file system
inline constexpr OSErr kFLckdErr = -45; // the item (or its folder) has the immutable or append-only flag
inline constexpr OSErr kFBsyErr = -47; // busy, or a folder that is not empty
inline constexpr OSErr kDupFNErr = -48; // an item of that name already exists
inline constexpr OSErr kParamErr = -50; // bad argument, or an operation the file system does not support
inline constexpr OSErr kMemFullErr = -108; // out of memory
inline constexpr OSErr kDirNFErr = -120; // a folder of the path is missing or is not a folder
inline constexpr OSErr kUserCanceledErr = -128; // the user stopped
inline constexpr OSErr kNotAFileErr = -1302; // a folder was given where a file is needed
inline constexpr OSErr kDiffVolErr = -1303; // the two items are on different volumes
inline constexpr OSErr kLinkLoopErr = -1430; // too many levels of symbolic links (a loop)
inline constexpr OSErr kAccessDeniedErr = -5000; // permission denied

// The status for a POSIX errno. 0 gives kNoErr; an errno without a code of
// its own gives kIoErr.
inline OSErr statusFromErrno(int err)
{
    switch (err) {
    case 0: return kNoErr;
    case ENOENT:
    case ESTALE: return kFnfErr;
    case ENOTDIR: return kDirNFErr;
    case EACCES:
    case EPERM: return kAccessDeniedErr;
    case ENAMETOOLONG:
    case EILSEQ: return kBdNamErr;
    case ELOOP: return kLinkLoopErr;
    case EINVAL:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
    case ENOTTY: return kParamErr;
    case ENOMEM: return kMemFullErr;
    case ENOSPC:
    case EDQUOT: return kDskFulErr;
    case EROFS: return kWPrErr;
    case EEXIST: return kDupFNErr;
    case EBUSY:
    case ENOTEMPTY:
    case ETXTBSY: return kFBsyErr;
    case ENXIO:
    case ENODEV: return kNsvErr;
    case EMFILE:
    case ENFILE: return kTmfoErr;
    case EXDEV: return kDiffVolErr;
    case EISDIR: return kNotAFileErr;
    default: return kIoErr;
    }
}

// The status for the errno of the call that just failed.
inline OSErr lastStatus()
{
    return statusFromErrno(errno);
}

} // namespace ferrow
