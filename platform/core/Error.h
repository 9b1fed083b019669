// Small error values shared by every layer.
//
// Operations return what their callers expect (a bool, a count, a node); the
// detail of a failure travels beside it as an `Error`: a code, the byte offset
// where a reader gave up, and a message that names the failed check. Nothing
// here throws.
#pragma once

#include <cstdint>
#include <string>

namespace orbica {

enum class ErrorCode {
    Ok = 0,
    NotThisFormat,   // the input is not of the format asked for
    Truncated,       // the input ends before a structure it announces
    Corrupt,         // a value is out of range or inconsistent
    Unsupported,     // a valid variant of the format we do not read
    IoError,         // the operating system refused a read, write or sync
    NotFound,        // a named element, file or node does not exist
    AlreadyExists,   // a name is taken
    InvalidArgument, // the caller passed something the operation refuses
    AccessDenied,    // read-only, locked or not permitted
    Cancelled,       // the caller asked to stop
    OutOfMemory,     // a size exceeds what we allow ourselves to allocate
    Conflict,        // another program replaced or changed the file we hold
};

// Name of a code, for messages and test output ("truncated", "corrupt", ...).
const char* ErrorCodeName(ErrorCode code);

struct Error {
    ErrorCode code = ErrorCode::Ok;
    int64_t offset = -1;  // byte offset of the fault in the input, -1 when none
    std::string message;  // what was checked, for a person to read

    Error() = default;
    Error(ErrorCode errorCode, std::string text, int64_t atOffset = -1)
        : code(errorCode), offset(atOffset), message(std::move(text)) {}

    bool ok() const { return code == ErrorCode::Ok; }
    explicit operator bool() const { return code != ErrorCode::Ok; } // true when failed

    // "corrupt at offset 512: FAT chain loops" (or without the offset part).
    std::string describe() const;

    // An errno value as an IoError whose message names the operation.
    static Error FromErrno(int errnoValue, const std::string& operation);
};

} // namespace orbica
