#include "platform/com/ComResult.h"

#include <cstdio>

namespace orbica::com {

std::string DescribeResult(HRESULT result)
{
    const char* meaning = "Unknown error";
    switch (result) {
    case S_OK: meaning = "The operation completed successfully."; break;
    case S_FALSE: meaning = "The operation completed with a false result."; break;
    case E_NOTIMPL: meaning = "Not implemented."; break;
    case E_NOINTERFACE: meaning = "No such interface supported."; break;
    case E_ABORT: meaning = "Operation aborted."; break;
    case E_FAIL: meaning = "Unspecified error."; break;
    case E_PENDING: meaning = "The data necessary to complete this operation is not yet available."; break;
    case E_OUTOFMEMORY: meaning = "Not enough memory resources are available to complete this operation."; break;
    case E_INVALIDARG: meaning = "The parameter is incorrect."; break;
    case DISP_E_MEMBERNOTFOUND: meaning = "Member not found."; break;
    case CLASS_E_CLASSNOTAVAILABLE: meaning = "The class is not available."; break;
    case REGDB_E_CLASSNOTREG: meaning = "Class not registered."; break;
    case INET_E_INVALID_URL: meaning = "The URL is invalid."; break;
    case INET_E_DEFAULT_ACTION: meaning = "Use the default action."; break;
    default: break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%#x: ", static_cast<unsigned>(result));
    return std::string(text) + meaning;
}

} // namespace orbica::com
