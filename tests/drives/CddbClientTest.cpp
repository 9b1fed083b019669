// The CDDB client against a loopback server with canned answers.
#include "CddbServerFixture.h"

#include "drives/cddb/CddbClient.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

namespace orbica::drives::test {
namespace {

CddbClientSettings SettingsFor(const CddbServerFixture& server)
{
    CddbClientSettings settings;
    settings.server = server.url();
    settings.timeoutMs = 3000;
    return settings;
}

struct QueryCase {
    const char* what;
    CannedAnswer answer;
    bool ok;
    size_t matches;
    ErrorCode error;
};

TEST(CddbClientTest, QueryAnswersByStatusCode)
{
    using H = CddbServerFixture;
    const std::string longBody = "211 close matches\r\n" + std::string(5000, 'x') + "\r\n.\r\n";
    const std::vector<QueryCase> cases = {
        {"200 one exact match", {H::HttpAnswer("200 rock 020aa801 Artist / Title\r\n")}, true, 1, ErrorCode::Ok},
        {"210 several exact matches",
         {H::HttpAnswer("210 Found exact matches, list follows (until terminating `.')\r\n"
                        "rock 020aa801 Artist / Title\r\nblues 020aa801 Other / Disc\r\n.\r\n")},
         true, 2, ErrorCode::Ok},
        {"211 close matches",
         {H::HttpAnswer("211 Found inexact matches, list follows (until terminating `.')\r\n"
                        "misc 020aa802 Near / Miss\r\n.\r\n")},
         true, 1, ErrorCode::Ok},
        {"202 no match", {H::HttpAnswer("202 No match found\r\n")}, true, 0, ErrorCode::Ok},
        {"200 without its match", {H::HttpAnswer("200\r\n")}, false, 0, ErrorCode::Corrupt},
        {"200 with a blank only", {H::HttpAnswer("200 \r\n")}, false, 0, ErrorCode::Corrupt},
        {"403 corrupt entry", {H::HttpAnswer("403 Database entry is corrupt\r\n")}, false, 0, ErrorCode::IoError},
        {"list without its closing line",
         {H::HttpAnswer("211 Found inexact matches\r\nmisc 020aa802 Near / Miss\r\n")}, false, 0,
         ErrorCode::Truncated},
        {"connection closed before Content-Length",
         {"HTTP/1.0 200 OK\r\nContent-Length: 400\r\n\r\n211 Found inexact matches\r\nmisc 1 x\r\n"}, false, 0,
         ErrorCode::Truncated},
        {"oversized answer", {H::HttpAnswer(longBody)}, false, 0, ErrorCode::OutOfMemory},
        {"not a CDDB answer", {H::HttpAnswer("<html>hello</html>\r\n")}, false, 0, ErrorCode::Corrupt},
        {"HTTP error", {H::HttpAnswer("gone", 500)}, false, 0, ErrorCode::IoError},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.what);
        CddbServerFixture server([&](const std::string&) { return c.answer; });
        CddbClientSettings settings = SettingsFor(server);
        settings.maxAnswerBytes = 2048;
        CddbClient client(settings);
        std::vector<CddbMatch> matches;
        CddbReply reply;
        Error error;
        EXPECT_EQ(client.Query("020aa801", 1, {150}, 2730, &matches, &reply, &error), c.ok) << error.describe();
        EXPECT_EQ(matches.size(), c.matches);
        EXPECT_EQ(error.code, c.error) << error.describe();
    }
}

TEST(CddbClientTest, QuerySendsTheCommandHelloAndProtocol)
{
    CddbServerFixture server([](const std::string&) {
        return CannedAnswer {CddbServerFixture::HttpAnswer("200 rock 020aa801 Artist / Title\r\n")};
    });
    CddbClient client(SettingsFor(server));
    std::vector<CddbMatch> matches;
    CddbReply reply;
    Error error;
    ASSERT_TRUE(client.Query("020aa801", 1, {150}, 2730, &matches, &reply, &error)) << error.describe();
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].category, "rock");
    EXPECT_EQ(matches[0].discId, "020aa801");
    EXPECT_EQ(matches[0].title, "Artist / Title");
    const std::string request = server.requests().at(0);
    EXPECT_EQ(request.rfind("GET /~cddb/cddb.cgi?cmd=cddb+query+020aa801+1+150+2730&hello=orbica+localhost+Orbica+0.1"
                            "&proto=6 HTTP/1.0\r\n", 0),
              0u)
        << request;
    EXPECT_NE(request.find("\r\nHost: 127.0.0.1:"), std::string::npos);
}

TEST(CddbClientTest, ASlowServerTimesOut)
{
    CddbServerFixture server([](const std::string&) {
        return CannedAnswer {CddbServerFixture::HttpAnswer("202 No match found\r\n"), 3000};
    });
    CddbClientSettings settings = SettingsFor(server);
    settings.timeoutMs = 300;
    CddbClient client(settings);
    std::vector<CddbMatch> matches;
    CddbReply reply;
    Error error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Query("020aa801", 1, {150}, 2730, &matches, &reply, &error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_NE(error.message.find("timed out"), std::string::npos) << error.describe();
}

TEST(CddbClientTest, ACancelledCommandEndsWithoutWaitingForTheServer)
{
    CddbServerFixture server([](const std::string&) {
        return CannedAnswer {CddbServerFixture::HttpAnswer("202 No match found\r\n"), 20000};
    });
    std::atomic<bool> cancel {false};
    CddbClientSettings settings = SettingsFor(server);
    settings.timeoutMs = 20000;
    settings.cancel = &cancel;
    CddbClient client(settings);
    std::vector<CddbMatch> matches;
    CddbReply reply;
    Error error;
    std::thread stopper([&]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Query("020aa801", 1, {150}, 2730, &matches, &reply, &error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(error.code, ErrorCode::Cancelled) << error.describe();
    stopper.join();
}

TEST(CddbClientTest, AServerThatKeepsTheConnectionOpenIsNotWaitedFor)
{
    CddbServerFixture server([](const std::string&) {
        CannedAnswer answer {CddbServerFixture::HttpAnswer("202 No match found\r\n")};
        answer.holdOpenMs = 5000;
        return answer;
    });
    CddbClientSettings settings = SettingsFor(server);
    settings.timeoutMs = 4000;
    CddbClient client(settings);
    std::vector<CddbMatch> matches;
    CddbReply reply;
    Error error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(client.Query("020aa801", 1, {150}, 2730, &matches, &reply, &error)) << error.describe();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_EQ(reply.code, 202);
}

TEST(CddbClientTest, ReadParsesTheRecordAndRefusalsFail)
{
    const std::string record = "210 rock 020aa801 CD database entry follows (until terminating `.')\r\n"
                               "# xmcd\r\n#\r\n# Track frame offsets:\r\n#\t150\r\n#\r\n# Disc length: 2730 seconds\r\n"
                               "# Revision: 2\r\nDISCID=020aa801\r\nDTITLE=Artist / Caf\xc3\xa9\r\nDYEAR=1999\r\n"
                               "DGENRE=Rock\r\nTTITLE0=Only Song\r\nEXTD=\r\nEXTT0=\r\nPLAYORDER=\r\n.\r\n";
    CddbServerFixture server([&](const std::string& request) {
        if (request.find("cddb+read+rock+020aa801") != std::string::npos)
            return CannedAnswer {CddbServerFixture::HttpAnswer(record)};
        return CannedAnswer {CddbServerFixture::HttpAnswer("401 rock 020aa802 No such CD entry in database\r\n")};
    });
    CddbClient client(SettingsFor(server));
    CddbDiscRecord disc;
    CddbReply reply;
    Error error;
    ASSERT_TRUE(client.Read("rock", "020aa801", &disc, &reply, &error)) << error.describe();
    EXPECT_EQ(disc.category, "rock");
    EXPECT_EQ(disc.artist, "Artist");
    EXPECT_EQ(disc.title, "Caf\xc3\xa9");
    EXPECT_EQ(disc.trackTitles, std::vector<std::string>{"Only Song"});
    EXPECT_EQ(disc.trackOffsets, std::vector<int>{150});
    EXPECT_EQ(disc.discLengthSeconds, 2730);
    EXPECT_EQ(disc.revision, 2);
    EXPECT_FALSE(client.Read("rock", "020aa802", &disc, &reply, &error));
    EXPECT_EQ(reply.code, 401);
}

TEST(CddbClientTest, SitesKeepsTheHttpSitesAndOldProtocolsAreLatin1)
{
    CddbServerFixture server([](const std::string&) {
        return CannedAnswer {CddbServerFixture::HttpAnswer(
            "210 OK, site information follows (until terminating `.')\r\n"
            "gnudb.gnudb.org http 80 /~cddb/cddb.cgi N000.00 W000.00 Random \xe9 server\r\n"
            "gnudb.gnudb.org cddbp 8880 - N000.00 W000.00 Random server\r\n"
            "mirror.example http 8080 /cddb/cddb.cgi N048.51 E002.21 Paris\r\n.\r\n")};
    });
    CddbClientSettings settings = SettingsFor(server);
    settings.protocol = 5;
    CddbClient client(settings);
    std::vector<CddbSite> sites;
    CddbReply reply;
    Error error;
    ASSERT_TRUE(client.Sites(&sites, &reply, &error)) << error.describe();
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].host, "gnudb.gnudb.org");
    EXPECT_EQ(sites[0].port, 80);
    EXPECT_EQ(sites[0].path, "/~cddb/cddb.cgi");
    EXPECT_EQ(sites[0].description, "Random \xc3\xa9 server");
    EXPECT_EQ(sites[1].port, 8080);
    EXPECT_EQ(sites[1].latitude, "N048.51");
    EXPECT_NE(server.requests().at(0).find("&proto=5 "), std::string::npos);
}

TEST(CddbClientTest, AProxyGetsTheAbsoluteAddressAndBasicAuthorization)
{
    CddbServerFixture proxy([](const std::string& request) {
        // "user:se cret" in Base64
        if (request.find("\r\nProxy-Authorization: Basic dXNlcjpzZSBjcmV0\r\n") == std::string::npos)
            return CannedAnswer {"HTTP/1.0 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n"};
        if (request.rfind("GET http://cddb.example:8080/~cddb/cddb.cgi?cmd=sites&", 0) != 0)
            return CannedAnswer {CddbServerFixture::HttpAnswer("bad request line", 400)};
        return CannedAnswer {CddbServerFixture::HttpAnswer(
            "210 OK\r\ncddb.example http 8080 /~cddb/cddb.cgi N000.00 W000.00 Behind the proxy\r\n.\r\n")};
    });
    CddbClientSettings settings;
    settings.server = "http://cddb.example:8080/~cddb/cddb.cgi";
    settings.timeoutMs = 3000;
    settings.proxy = "http://user:se%20cret@127.0.0.1:" + std::to_string(proxy.port());
    std::vector<CddbSite> sites;
    CddbReply reply;
    Error error;
    ASSERT_TRUE(CddbClient(settings).Sites(&sites, &reply, &error)) << error.describe();
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].description, "Behind the proxy");

    settings.proxy = "http://user:wrong@127.0.0.1:" + std::to_string(proxy.port());
    EXPECT_FALSE(CddbClient(settings).Sites(&sites, &reply, &error));
    EXPECT_NE(error.message.find("407"), std::string::npos) << error.describe();
}

} // namespace
} // namespace orbica::drives::test
