// Taking http addresses apart, and the Basic authorization encoding.
#include "platform/net/Base64.h"
#include "platform/net/HttpUrl.h"

#include <gtest/gtest.h>

namespace orbica::net {
namespace {

TEST(HttpUrlTest, PartsOfAnAddress)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
        const char* target;
        const char* user;
        const char* password;
    };
    const std::vector<Case> cases = {
        {"http://gnudb.gnudb.org/~cddb/cddb.cgi", true, "gnudb.gnudb.org", 80, "/~cddb/cddb.cgi", "", ""},
        {"http://proxy:3128", true, "proxy", 3128, "/", "", ""},
        {"http://me:p%40ss%3Aword@proxy:8080/", true, "proxy", 8080, "/", "me", "p@ss:word"},
        {"http://host?cmd=x", true, "host", 80, "/?cmd=x", "", ""},
        {"http://[::1]:8080/x", true, "::1", 8080, "/x", "", ""},
        {"http://[::1]/", true, "::1", 80, "/", "", ""},
        {"http://host:/", false, "", 80, "/", "", ""},
        {"https://host/", false, "", 80, "/", "", ""},
        {"http://host:0/", false, "", 80, "/", "", ""},
        {"http://host:99999/", false, "", 80, "/", "", ""},
        {"http://host:80x/", false, "", 80, "/", "", ""},
        {"http:///path", false, "", 80, "/", "", ""},
        {"http://a:%zz@host/", false, "", 80, "/", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HttpUrl url;
        Error error;
        ASSERT_EQ(ParseHttpUrl(c.text, &url, &error), c.ok) << error.describe();
        if (!c.ok)
            continue;
        EXPECT_EQ(url.host, c.host);
        EXPECT_EQ(url.port, c.port);
        EXPECT_EQ(url.target, c.target);
        EXPECT_EQ(url.user, c.user);
        EXPECT_EQ(url.password, c.password);
    }
    HttpUrl url;
    Error error;
    ASSERT_TRUE(ParseHttpUrl("http://me:secret@proxy:8080/x", &url, &error));
    EXPECT_EQ(url.withoutCredentials(), "http://proxy:8080/x");
    ASSERT_TRUE(ParseHttpUrl("http://[::1]:8080/x", &url, &error));
    EXPECT_EQ(url.hostAndPort(), "[::1]:8080");
}

TEST(Base64Test, PaddingOfEachRemainder)
{
    EXPECT_EQ(EncodeBase64(""), "");
    EXPECT_EQ(EncodeBase64("f"), "Zg==");
    EXPECT_EQ(EncodeBase64("fo"), "Zm8=");
    EXPECT_EQ(EncodeBase64("foo"), "Zm9v");
    EXPECT_EQ(EncodeBase64("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(EncodeQueryValue("a b+c/~"), "a%20b%2Bc%2F~");
}

} // namespace
} // namespace orbica::net
