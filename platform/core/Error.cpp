#include "platform/core/Error.h"

#include <cstring>

namespace orbica {

const char* ErrorCodeName(ErrorCode code)
{
    switch (code) {
    case ErrorCode::Ok: return "ok";
    case ErrorCode::NotThisFormat: return "not this format";
    case ErrorCode::Truncated: return "truncated";
    case ErrorCode::Corrupt: return "corrupt";
    case ErrorCode::Unsupported: return "unsupported";
    case ErrorCode::IoError: return "I/O error";
    case ErrorCode::NotFound: return "not found";
    case ErrorCode::AlreadyExists: return "already exists";
    case ErrorCode::InvalidArgument: return "invalid argument";
    case ErrorCode::AccessDenied: return "access denied";
    case ErrorCode::Cancelled: return "cancelled";
    case ErrorCode::OutOfMemory: return "out of memory";
    case ErrorCode::Conflict: return "changed by another program";
    }
    return "unknown error";
}

std::string Error::describe() const
{
    std::string text = ErrorCodeName(code);
    if (offset >= 0)
        text += " at offset " + std::to_string(offset);
    if (!message.empty())
        text += ": " + message;
    return text;
}

Error Error::FromErrno(int errnoValue, const std::string& operation)
{
    ErrorCode errorCode = ErrorCode::IoError;
    if (errnoValue == ENOENT)
        errorCode = ErrorCode::NotFound;
    else if (errnoValue == EACCES || errnoValue == EPERM || errnoValue == EROFS || errnoValue == EWOULDBLOCK)
        errorCode = ErrorCode::AccessDenied;
    else if (errnoValue == EEXIST)
        errorCode = ErrorCode::AlreadyExists;
    return Error(errorCode, operation + ": " + std::strerror(errnoValue));
}

} // namespace orbica
