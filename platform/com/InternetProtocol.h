// The interfaces of an asynchronous URL protocol handler and of the sink
// that receives its data, as the program's HTML views drive them: Start,
// then Read until the data is consumed, then Terminate.
#pragma once

#include "platform/com/ComResult.h"

#include <cstdint>
#include <string>

namespace orbica::com {

// Start flags.
constexpr uint32_t PI_PARSE_URL = 0x1;
constexpr uint32_t PI_FORCE_ASYNC = 0x4;
// Data report flags.
constexpr uint32_t BSCF_LASTDATANOTIFICATION = 0x4;
constexpr uint32_t BSCF_DATAFULLYAVAILABLE = 0x8;
// Progress codes.
constexpr uint32_t BINDSTATUS_FINDINGRESOURCE = 1;
// ParseUrl actions.
constexpr uint32_t PARSE_SECURITY_URL = 3;
constexpr uint32_t PARSE_SECURITY_DOMAIN = 17;

struct ProtocolData {
    uint32_t flags = 0;
    uint32_t state = 0;
};

class IInternetProtocolSink {
public:
    virtual ~IInternetProtocolSink() = default;
    virtual HRESULT Switch(const ProtocolData& data) = 0;
    virtual HRESULT ReportProgress(uint32_t statusCode, const std::string& text) = 0;
    virtual HRESULT ReportData(uint32_t flags, uint64_t progress, uint64_t progressMax) = 0;
    virtual HRESULT ReportResult(HRESULT result, uint32_t error, const std::string& text) = 0;
};

class IInternetProtocol {
public:
    virtual ~IInternetProtocol() = default;
    virtual HRESULT Start(const std::string& url, IInternetProtocolSink* sink, uint32_t flags) = 0;
    virtual HRESULT Continue(const ProtocolData& data) = 0;
    virtual HRESULT Abort(HRESULT reason, uint32_t options) = 0;
    virtual HRESULT Terminate(uint32_t options) = 0;
    virtual HRESULT Suspend() = 0;
    virtual HRESULT Resume() = 0;
    // Up to size bytes into buffer; S_OK while data remains, S_FALSE at the end.
    virtual HRESULT Read(void* buffer, uint32_t size, uint32_t* bytesRead) = 0;
    virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0;
    virtual HRESULT LockRequest(uint32_t options) = 0;
    virtual HRESULT UnlockRequest() = 0;
};

class IInternetProtocolInfo {
public:
    virtual ~IInternetProtocolInfo() = default;
    virtual HRESULT ParseUrl(const std::string& url, uint32_t action, uint32_t flags, std::string* result,
                             uint32_t resultSize) = 0;
    virtual HRESULT CombineUrl(const std::string& base, const std::string& relative, std::string* result) = 0;
    virtual HRESULT CompareUrl(const std::string& url1, const std::string& url2, uint32_t flags) = 0;
    virtual HRESULT QueryInfo(const std::string& url, uint32_t option) = 0;
};

} // namespace orbica::com
