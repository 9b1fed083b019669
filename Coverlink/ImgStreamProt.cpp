#include "Coverlink/ImgStreamProt.h"

#include "platform/com/RunningObjectTable.h"

#include <algorithm>
#include <cstring>

namespace orbica::coverlink {

std::shared_ptr<com::ComObject> ImgStreamProt::CreateObject()
{
    return std::make_shared<ImgStreamProt>();
}

void* ImgStreamProt::QueryInterface(com::InterfaceId id)
{
    switch (id) {
    case com::InterfaceId::Unknown:
        return static_cast<com::ComObject*>(this);
    case com::InterfaceId::InternetProtocol:
    case com::InterfaceId::InternetProtocolRoot:
        return static_cast<com::IInternetProtocol*>(this);
    case com::InterfaceId::InternetProtocolInfo:
        return static_cast<com::IInternetProtocolInfo*>(this);
    default:
        return nullptr; // an interface of another object (the RTF writer's)
    }
    return nullptr;
}

com::HRESULT ImgStreamProt::Start(const std::string& url, com::IInternetProtocolSink* sink, uint32_t flags)
{
    m_startFlags = flags;
    ResetRequest();
    m_locked = false;
    m_terminated = false;
    m_sink = sink;
    com::HRESULT parsed = ParseLibraryUrl(url, &m_values);
    if (com::Failed(parsed))
        return parsed;
    if (flags & com::PI_PARSE_URL)
        return com::S_OK;
    if (!(flags & com::PI_FORCE_ASYNC))
        return TransferStream();
    if (!m_sink)
        return com::E_INVALIDARG;
    com::ProtocolData data;
    data.flags = com::PI_FORCE_ASYNC;
    data.state = 0;
    m_sink->Switch(data);
    return com::E_PENDING;
}

com::HRESULT ImgStreamProt::Continue(const com::ProtocolData& data)
{
    if (data.state != 0)
        return com::E_FAIL;
    return TransferStream();
}

com::HRESULT ImgStreamProt::Abort(com::HRESULT reason, uint32_t)
{
    if (m_sink)
        m_sink->ReportResult(com::Failed(reason) ? reason : com::E_ABORT, 0, {});
    return com::S_OK;
}

com::HRESULT ImgStreamProt::Terminate(uint32_t)
{
    m_terminated = true;
    m_sink = nullptr;
    if (!m_locked)
        ResetRequest();
    return com::S_OK;
}

com::HRESULT ImgStreamProt::Read(void* buffer, uint32_t size, uint32_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!m_hasCopy)
        return com::S_FALSE;
    size_t count = std::min<size_t>(size, m_copy.size() - m_readPosition);
    if (count)
        std::memcpy(buffer, m_copy.data() + m_readPosition, count);
    m_readPosition += count;
    if (bytesRead)
        *bytesRead = static_cast<uint32_t>(count);
    // As a stream read: S_FALSE once fewer bytes than asked for are left.
    return count < size ? com::S_FALSE : com::S_OK;
}

com::HRESULT ImgStreamProt::LockRequest(uint32_t)
{
    m_locked = true;
    return com::S_OK;
}

com::HRESULT ImgStreamProt::UnlockRequest()
{
    if (m_locked && m_terminated)
        ResetRequest();
    m_locked = false;
    return com::S_OK;
}

com::HRESULT ImgStreamProt::TransferStream()
{
    if (!m_values.stream || !(m_values.pointer || m_values.libfile))
        return com::E_FAIL;
    // Only the open library, by its token: a page never names a file to open.
    if (!m_values.pointer)
        return com::E_FAIL;
    std::shared_ptr<com::ILibraryStreamSource> source = com::RunningObjectTable::Instance().Find(*m_values.pointer);
    if (!source)
        return com::E_FAIL;
    if (!IsPictureStreamName(*m_values.stream))
        return com::E_FAIL;

    m_copy.clear();
    m_hasCopy = false;
    m_readPosition = 0;
    if (Error error = source->ReadStream(*m_values.stream, m_copy, MAX_SERVED_STREAM_BYTES)) {
        m_copy.clear();
        return com::E_FAIL;
    }
    m_hasCopy = true;
    uint32_t bytesCopied = static_cast<uint32_t>(m_copy.size());
    if (m_sink) {
        m_sink->ReportProgress(com::BINDSTATUS_FINDINGRESOURCE, *m_values.pointer);
        m_sink->ReportData(com::BSCF_LASTDATANOTIFICATION | com::BSCF_DATAFULLYAVAILABLE, bytesCopied, 1);
        m_sink->ReportResult(com::S_OK, 0, {});
    }
    return com::S_OK;
}

void ImgStreamProt::ResetRequest()
{
    m_values.pointer.reset();
    m_values.stream.reset();
    m_copy.clear();
    m_copy.shrink_to_fit();
    m_hasCopy = false;
    m_readPosition = 0;
}

com::HRESULT ImgStreamProt::ParseUrl(const std::string& url, uint32_t action, uint32_t, std::string* result,
                                     uint32_t resultSize)
{
    LibraryUrl values;
    ParseLibraryUrl(url, &values); // values before a failure still count
    if (!values.pointer)
        return com::E_INVALIDARG;
    if (action != com::PARSE_SECURITY_URL && action != com::PARSE_SECURITY_DOMAIN)
        return com::INET_E_DEFAULT_ACTION;
    // The token is no URL: its security base is a file URL of its own, so a
    // page of the library never shares an origin with the web.
    std::string securityUrl = "file://" + *values.pointer;
    if (securityUrl.size() + 1 > resultSize)
        return com::S_FALSE;
    if (result)
        *result = securityUrl;
    return com::S_OK;
}

com::HRESULT ImgStreamProt::CompareUrl(const std::string& url1, const std::string& url2, uint32_t)
{
    return url1 == url2 ? com::S_OK : com::S_FALSE;
}

} // namespace orbica::coverlink
