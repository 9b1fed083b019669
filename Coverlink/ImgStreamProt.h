// The handler of "orbica:" URLs: reads one picture stream of the open library
// into memory in one piece and hands it to the HTML view that asked for it.
//
// One object serves one request at a time. Start parses the URL and, unless
// asked to parse only or to run later, transfers at once; Read then hands
// the bytes out until S_FALSE; Terminate ends the request (a locked request
// ends at UnlockRequest).
//
// Only the program's open library is served, named by the token it
// registered (RunningObjectTable), and only its picture streams ("img...").
// A "libfile=" URL is parsed but never served: a page must not make the
// program open files of its choosing.
#pragma once

#include "Coverlink/LibraryUrl.h"
#include "platform/com/ComObject.h"
#include "platform/com/InternetProtocol.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orbica::coverlink {

constexpr const char* IMG_STREAM_PROT_CLSID = "{FECF9894-CCCF-4DE3-B994-AEE32E70B341}";
constexpr const char* IMG_STREAM_PROT_PROGID = "Coverlink.ImgStreamProt.1";
constexpr const char* IMG_STREAM_PROT_VERSION_INDEPENDENT_PROGID = "Coverlink.ImgStreamProt";
constexpr const char* COVERLINK_TYPELIB_ID = "{4CB22B54-967B-414D-8C50-0DB2A4F6E6C1}";
constexpr uint64_t MAX_SERVED_STREAM_BYTES = 256ull << 20;

class ImgStreamProt : public com::ComObject, public com::IInternetProtocol, public com::IInternetProtocolInfo {
public:
    ImgStreamProt() = default;
    ~ImgStreamProt() override = default;

    static std::shared_ptr<com::ComObject> CreateObject();

    void* QueryInterface(com::InterfaceId id) override;

    // IInternetProtocol
    com::HRESULT Start(const std::string& url, com::IInternetProtocolSink* sink, uint32_t flags) override;
    com::HRESULT Continue(const com::ProtocolData& data) override;
    com::HRESULT Abort(com::HRESULT reason, uint32_t options) override;
    com::HRESULT Terminate(uint32_t options) override;
    com::HRESULT Suspend() override { return com::E_NOTIMPL; }
    com::HRESULT Resume() override { return com::E_NOTIMPL; }
    com::HRESULT Read(void* buffer, uint32_t size, uint32_t* bytesRead) override;
    com::HRESULT Seek(int64_t, uint32_t, uint64_t*) override { return com::E_NOTIMPL; }
    com::HRESULT LockRequest(uint32_t options) override;
    com::HRESULT UnlockRequest() override;

    // IInternetProtocolInfo
    com::HRESULT ParseUrl(const std::string& url, uint32_t action, uint32_t flags, std::string* result,
                          uint32_t resultSize) override;
    com::HRESULT CombineUrl(const std::string&, const std::string&, std::string*) override
    {
        return com::INET_E_DEFAULT_ACTION;
    }
    com::HRESULT CompareUrl(const std::string& url1, const std::string& url2, uint32_t flags) override;
    com::HRESULT QueryInfo(const std::string&, uint32_t) override { return com::INET_E_DEFAULT_ACTION; }

    // The parsed values of the current request (for tests and diagnostics).
    const LibraryUrl& requestValues() const { return m_values; }

private:
    com::HRESULT TransferStream();
    void ResetRequest();

    com::IInternetProtocolSink* m_sink = nullptr; // held from Start to Terminate
    uint32_t m_startFlags = 0;                    // flags of Start
    bool m_locked = false;                        // LockRequest without UnlockRequest
    bool m_terminated = false;                    // Terminate was called
    LibraryUrl m_values;                          // values of the current URL
    std::vector<uint8_t> m_copy;                  // the whole stream, once transferred
    bool m_hasCopy = false;                       // m_copy holds a transferred stream
    size_t m_readPosition = 0;                    // next byte Read hands out
};

} // namespace orbica::coverlink
