#include "catalogue/HResult.h"

#include "catalogue/FileHelpers.h"

#include <cstdio>
#include <cstring>

namespace orbica::hresult {

int32_t FromError(const Error& error)
{
    switch (error.code) {
    case ErrorCode::Ok: return S_OK;
    case ErrorCode::NotFound: return STG_E_FILENOTFOUND;
    case ErrorCode::AlreadyExists: return STG_E_FILEALREADYEXISTS;
    case ErrorCode::AccessDenied: return STG_E_ACCESSDENIED;
    case ErrorCode::OutOfMemory: return E_OUTOFMEMORY;
    case ErrorCode::InvalidArgument: return E_INVALIDARG;
    case ErrorCode::Cancelled: return E_ABORT;
    case ErrorCode::Unsupported: return E_NOTIMPL;
    case ErrorCode::IoError: return STG_E_READFAULT;
    case ErrorCode::Conflict: return STG_E_LOCKVIOLATION; // another program changed or replaced the file
    case ErrorCode::NotThisFormat: return STG_E_INVALIDHEADER;
    case ErrorCode::Truncated:
    case ErrorCode::Corrupt: return STG_E_DOCFILECORRUPT;
    }
    return E_FAIL;
}

} // namespace orbica::hresult

namespace {

struct CodeText {
    int32_t code;
    const char* text;
};

using namespace orbica::hresult;

constexpr CodeText CODE_TEXTS[] = {
    {S_OK, "The operation completed successfully."},
    {S_FALSE, "The operation completed with a negative result."},
    {E_NOTIMPL, "The operation is not implemented."},
    {E_NOINTERFACE, "The object does not offer the interface asked for."},
    {E_POINTER, "A required pointer was missing."},
    {E_ABORT, "The operation was cancelled."},
    {E_FAIL, "Unspecified failure."},
    {E_UNEXPECTED, "An unexpected failure occurred."},
    {E_ACCESSDENIED, "Access is denied."},
    {E_HANDLE, "The handle is not valid."},
    {E_OUTOFMEMORY, "There is not enough memory to complete the operation."},
    {E_INVALIDARG, "One or more arguments are not valid."},
    {STG_E_INVALIDFUNCTION, "The storage operation is not valid."},
    {STG_E_FILENOTFOUND, "The file was not found."},
    {STG_E_PATHNOTFOUND, "The path was not found."},
    {STG_E_ACCESSDENIED, "Access to the storage is denied."},
    {STG_E_INSUFFICIENTMEMORY, "There is not enough memory for the storage operation."},
    {STG_E_WRITEFAULT, "The storage could not be written."},
    {STG_E_READFAULT, "The storage could not be read."},
    {STG_E_LOCKVIOLATION, "The storage is locked by another program."},
    {STG_E_FILEALREADYEXISTS, "The file already exists."},
    {STG_E_INVALIDNAME, "The name is not valid."},
    {STG_E_INVALIDHEADER, "The file is not a library file."},
    {STG_E_DOCFILECORRUPT, "The library file is damaged."},
    {STG_E_MEDIUMFULL, "There is not enough space on the disk."},
};

} // namespace

void FormatHResult(int32_t code, std::string& out)
{
    std::string text = "Unknown error";
    bool found = false;
    for (const CodeText& entry : CODE_TEXTS) {
        if (entry.code == code) {
            text = entry.text;
            found = true;
            break;
        }
    }
    if (!found && code > 0 && code < 0x10000) {
        char buffer[256];
        text = strerror_r(code, buffer, sizeof buffer); // the GNU form returns the text
    }
    char number[16];
    std::snprintf(number, sizeof number, "%#x", static_cast<unsigned>(code));
    out = std::string(number) + ": " + text + "\n";
}

void ShowHResultError(int32_t code)
{
    std::string text;
    FormatHResult(code, text);
    ShowErrorMessage(text, "Error");
}
