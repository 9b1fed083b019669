// Result codes in the 32-bit HRESULT form that library files, the stream
// protocol and the program's messages share, and the one way such a code
// reaches the user: "%#x: %s", the code in hexadecimal and its text.
//
// Failure codes have the top bit set. Codes below 0x10000 that are not 0 are
// taken as system error numbers (errno values), which callers pass where a
// system call failed.
#pragma once

#include "platform/core/Error.h"

#include <cstdint>
#include <string>

namespace orbica::hresult {

constexpr int32_t S_OK = 0;
constexpr int32_t S_FALSE = 1;
constexpr int32_t E_NOTIMPL = static_cast<int32_t>(0x80004001);
constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002);
constexpr int32_t E_POINTER = static_cast<int32_t>(0x80004003);
constexpr int32_t E_ABORT = static_cast<int32_t>(0x80004004);
constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005);
constexpr int32_t E_UNEXPECTED = static_cast<int32_t>(0x8000FFFF);
constexpr int32_t E_ACCESSDENIED = static_cast<int32_t>(0x80070005);
constexpr int32_t E_HANDLE = static_cast<int32_t>(0x80070006);
constexpr int32_t E_OUTOFMEMORY = static_cast<int32_t>(0x8007000E);
constexpr int32_t E_INVALIDARG = static_cast<int32_t>(0x80070057);
constexpr int32_t STG_E_INVALIDFUNCTION = static_cast<int32_t>(0x80030001);
constexpr int32_t STG_E_FILENOTFOUND = static_cast<int32_t>(0x80030002);
constexpr int32_t STG_E_PATHNOTFOUND = static_cast<int32_t>(0x80030003);
constexpr int32_t STG_E_ACCESSDENIED = static_cast<int32_t>(0x80030005);
constexpr int32_t STG_E_INSUFFICIENTMEMORY = static_cast<int32_t>(0x80030008);
constexpr int32_t STG_E_WRITEFAULT = static_cast<int32_t>(0x8003001D);
constexpr int32_t STG_E_READFAULT = static_cast<int32_t>(0x8003001E);
constexpr int32_t STG_E_LOCKVIOLATION = static_cast<int32_t>(0x80030021);
constexpr int32_t STG_E_FILEALREADYEXISTS = static_cast<int32_t>(0x80030050);
constexpr int32_t STG_E_INVALIDNAME = static_cast<int32_t>(0x800300FC);
constexpr int32_t STG_E_INVALIDHEADER = static_cast<int32_t>(0x800300FB);
constexpr int32_t STG_E_DOCFILECORRUPT = static_cast<int32_t>(0x80030109);
constexpr int32_t STG_E_MEDIUMFULL = static_cast<int32_t>(0x80030070);

inline bool Failed(int32_t code) { return code < 0; }
inline bool Succeeded(int32_t code) { return code >= 0; }

// The code that stands for an Error of the platform layers (S_OK for Ok).
int32_t FromError(const Error& error);

} // namespace orbica::hresult

// out = "%#x: %s" of code and its text, which ends with a line break
// ("0x80030002: The file was not found.\n"). A code without a text of its own
// gives "Unknown error".
void FormatHResult(int32_t code, std::string& out);

// Shows FormatHResult's text with the caption "Error" through
// ShowErrorMessage (FileHelpers.h).
void ShowHResultError(int32_t code);
