// The protocol server loaded as the program loads it: by path, registered in
// the class table, objects made through the "orbica" protocol handler.
#include "Coverlink/LibraryUrl.h"
#include "platform/com/ClassTable.h"
#include "platform/com/InProcServer.h"
#include "platform/com/InternetProtocol.h"
#include "platform/com/RunningObjectTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace orbica;

namespace {

class FakeLibrary : public com::ILibraryStreamSource {
public:
    std::map<std::string, std::string> streams;
    Error ReadStream(const std::string& name, std::vector<uint8_t>& out, uint64_t) override
    {
        auto found = streams.find(name);
        if (found == streams.end())
            return Error(ErrorCode::NotFound, name);
        out.assign(found->second.begin(), found->second.end());
        return {};
    }
};

class RecordingSink : public com::IInternetProtocolSink {
public:
    std::vector<std::string> calls;
    com::HRESULT Switch(const com::ProtocolData&) override { calls.push_back("switch"); return com::S_OK; }
    com::HRESULT ReportProgress(uint32_t code, const std::string&) override
    {
        calls.push_back("progress " + std::to_string(code));
        return com::S_OK;
    }
    com::HRESULT ReportData(uint32_t flags, uint64_t progress, uint64_t maximum) override
    {
        calls.push_back("data " + std::to_string(flags) + " " + std::to_string(progress) + " " + std::to_string(maximum));
        return com::S_OK;
    }
    com::HRESULT ReportResult(com::HRESULT result, uint32_t, const std::string&) override
    {
        calls.push_back("result " + std::to_string(result));
        return com::S_OK;
    }
};

class ImgStreamProtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* binDir = std::getenv("ORBICA_BIN_DIR");
        std::string path = std::string(binDir ? binDir : ORBICA_BINARY_DIR "/bin") + "/libCoverlink.so";
        ASSERT_FALSE(m_server.Load(path)) << path;
        bool found = false;
        ASSERT_EQ(m_server.RegisterServer(&found), com::S_OK);
        ASSERT_TRUE(found);
        m_library = std::make_shared<FakeLibrary>();
        m_library->streams["img1-2"] = std::string("\x89PNG\r\n\x1a\n-picture-", 17);
        m_library->streams["categories"] = "<a/>";
        m_token = com::RunningObjectTable::Instance().Register(m_library);
    }
    void TearDown() override
    {
        com::RunningObjectTable::Instance().Revoke(m_token);
        m_server.UnregisterServer();
    }

    // Runs one request; the bytes read, or nothing with the start result.
    com::HRESULT Fetch(const std::string& url, std::string* bytes, RecordingSink* sink = nullptr)
    {
        std::shared_ptr<com::ComObject> object = com::ClassTable::Instance().CreateProtocolHandler("orbica");
        if (!object)
            return com::REGDB_E_CLASSNOTREG;
        auto* protocol = object->As<com::IInternetProtocol>(com::InterfaceId::InternetProtocol);
        RecordingSink localSink;
        com::HRESULT result = protocol->Start(url, sink ? sink : &localSink, 0);
        if (result == com::S_OK) {
            char buffer[5];
            uint32_t read = 0;
            com::HRESULT readResult;
            do {
                readResult = protocol->Read(buffer, sizeof buffer, &read);
                bytes->append(buffer, read);
            } while (readResult == com::S_OK);
        }
        protocol->Terminate(0);
        return result;
    }

    com::InProcServer m_server;
    std::shared_ptr<FakeLibrary> m_library;
    std::string m_token;
};

} // namespace

TEST_F(ImgStreamProtTest, RegistrationFillsTheClassTable)
{
    auto registration = com::ClassTable::Instance().FindClass("Coverlink.ImgStreamProt");
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->classId, "{FECF9894-CCCF-4DE3-B994-AEE32E70B341}");
    EXPECT_EQ(registration->threadingModel, "Apartment");
    EXPECT_NE(registration->serverPath.find("libCoverlink.so"), std::string::npos);
    EXPECT_TRUE(com::ClassTable::Instance().FindProtocolHandler("orbica").has_value());
}

TEST_F(ImgStreamProtTest, ServesAPictureStreamOfTheOpenLibrary)
{
    std::string bytes;
    RecordingSink sink;
    ASSERT_EQ(Fetch(coverlink::MakeLibraryUrl(m_token, "img1-2"), &bytes, &sink), com::S_OK);
    EXPECT_EQ(bytes, m_library->streams["img1-2"]);
    ASSERT_EQ(sink.calls.size(), 3u);
    EXPECT_EQ(sink.calls[0], "progress 1");
    EXPECT_EQ(sink.calls[1], "data 12 17 1");
    EXPECT_EQ(sink.calls[2], "result 0");
}

TEST_F(ImgStreamProtTest, RefusesWhatItMustNotServe)
{
    std::string bytes;
    // A forged or stale token names no library.
    EXPECT_EQ(Fetch(coverlink::MakeLibraryUrl("0000", "img1-2"), &bytes), com::E_FAIL);
    // Only picture streams, not the catalogue.
    EXPECT_EQ(Fetch(coverlink::MakeLibraryUrl(m_token, "categories"), &bytes), com::E_FAIL);
    // A page cannot make the program open a file of its choosing.
    EXPECT_EQ(Fetch("orbica://libfile=|/etc/passwd|stream=|img1-2|", &bytes), com::E_FAIL);
    // Missing values and bad URLs.
    EXPECT_EQ(Fetch("orbica://stream=|img1-2|", &bytes), com::E_FAIL);
    EXPECT_EQ(Fetch("orbica:pointer=|" + m_token + "|stream=|img1-2|", &bytes), com::INET_E_INVALID_URL);
    EXPECT_EQ(Fetch(coverlink::MakeLibraryUrl(m_token, "img9"), &bytes), com::E_FAIL);
    EXPECT_TRUE(bytes.empty());
}

TEST_F(ImgStreamProtTest, AsynchronousStartSwitchesThenContinues)
{
    std::shared_ptr<com::ComObject> object = com::ClassTable::Instance().CreateProtocolHandler("ORBICA");
    ASSERT_TRUE(object);
    auto* protocol = object->As<com::IInternetProtocol>(com::InterfaceId::InternetProtocolRoot);
    RecordingSink sink;
    EXPECT_EQ(protocol->Start(coverlink::MakeLibraryUrl(m_token, "img1-2"), nullptr, com::PI_FORCE_ASYNC),
              com::E_INVALIDARG);
    EXPECT_EQ(protocol->Start(coverlink::MakeLibraryUrl(m_token, "img1-2"), &sink, com::PI_FORCE_ASYNC), com::E_PENDING);
    ASSERT_EQ(sink.calls.front(), "switch");
    com::ProtocolData later;
    later.state = 1;
    EXPECT_EQ(protocol->Continue(later), com::E_FAIL);
    later.state = 0;
    EXPECT_EQ(protocol->Continue(later), com::S_OK);
    EXPECT_EQ(sink.calls.back(), "result 0");
    protocol->Terminate(0);
}

TEST_F(ImgStreamProtTest, ParseAndCompareUrl)
{
    std::shared_ptr<com::ComObject> object = com::ClassTable::Instance().CreateInstance(
        "{fecf9894-cccf-4de3-b994-aee32e70b341}");
    ASSERT_TRUE(object);
    auto* info = object->As<com::IInternetProtocolInfo>(com::InterfaceId::InternetProtocolInfo);
    std::string result;
    EXPECT_EQ(info->ParseUrl("orbica://stream=|img1|", com::PARSE_SECURITY_URL, 0, &result, 260), com::E_INVALIDARG);
    EXPECT_EQ(info->ParseUrl("orbica://pointer=|abc|", com::PARSE_SECURITY_URL, 0, &result, 260), com::S_OK);
    EXPECT_EQ(result, "file://abc");
    EXPECT_EQ(info->ParseUrl("orbica://pointer=|abc|", com::PARSE_SECURITY_URL, 0, &result, 4), com::S_FALSE);
    EXPECT_EQ(info->CompareUrl("orbica://a/", "orbica://a/", 0), com::S_OK);
    EXPECT_EQ(info->CompareUrl("orbica://a/", "ORBICA://a/", 0), com::S_FALSE);
}
