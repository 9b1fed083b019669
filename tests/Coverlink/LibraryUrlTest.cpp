#include "Coverlink/LibraryUrl.h"

#include <gtest/gtest.h>

using namespace orbica;
using orbica::coverlink::LibraryUrl;

namespace {

struct UrlCase {
    const char* url;
    com::HRESULT result;
    const char* pointer; // nullptr: no value
    const char* libfile;
    const char* stream;
};

const UrlCase URL_CASES[] = {
    {"orbica://pointer=|1|stream=|a|", com::S_OK, "1", nullptr, "a"},
    {"orbica:pointer=|1|stream=|a|", com::INET_E_INVALID_URL, "1", nullptr, "a"}, // no "/" after the scheme
    {"orbica://pointer=|1|&stream=|a|", com::S_OK, "1", nullptr, nullptr},        // parsing stops at "&"
    {"orbica://stream=|img1-2|pointer=|tok|", com::S_OK, "tok", nullptr, "img1-2"}, // any order
    {"orbica://stream=|a|stream=|b|", com::S_OK, nullptr, nullptr, "a"},           // first value kept
    {"orbica://pointer=||stream=|x|", com::S_OK, "", nullptr, "x"},                 // empty value
    {"orbica://libfile=|/tmp/a.cds|stream=|img1|", com::S_OK, nullptr, "/tmp/a.cds", "img1"},
    {"Orbica://pointer=|1|stream=|a|", com::INET_E_INVALID_URL, nullptr, nullptr, nullptr}, // scheme is case-sensitive
    {"orbica", com::INET_E_INVALID_URL, nullptr, nullptr, nullptr},                         // no ":"
    {"http://pointer=|1|", com::INET_E_INVALID_URL, nullptr, nullptr, nullptr},
    {"orbica://pointer=1|stream=|a|", com::INET_E_INVALID_URL, nullptr, nullptr, nullptr}, // key without "|"
    {"orbica://stream=|a|pointer=|1", com::INET_E_INVALID_URL, nullptr, nullptr, "a"},     // no closing bar
    {"orbica://", com::S_OK, nullptr, nullptr, nullptr},
    {"orbica://pointer%3D%7Ctok%7Cstream%3D%7Cimg-1%7C", com::S_OK, "tok", nullptr, "img-1"}, // %-decoded first
    {"orbica://stream=|a%7Cb|", com::S_OK, nullptr, nullptr, "a"},                             // decoded bar ends the value
};

void ExpectValue(const std::optional<std::string>& actual, const char* expected, const char* what, const char* url)
{
    if (!expected)
        EXPECT_FALSE(actual.has_value()) << what << " of " << url;
    else
        EXPECT_EQ(actual.value_or("<none>"), expected) << what << " of " << url;
}

} // namespace

TEST(LibraryUrl, ParsesTheTableOfForms)
{
    for (const UrlCase& testCase : URL_CASES) {
        LibraryUrl values;
        EXPECT_EQ(coverlink::ParseLibraryUrl(testCase.url, &values), testCase.result) << testCase.url;
        ExpectValue(values.pointer, testCase.pointer, "pointer", testCase.url);
        ExpectValue(values.libfile, testCase.libfile, "libfile", testCase.url);
        ExpectValue(values.stream, testCase.stream, "stream", testCase.url);
    }
}

TEST(LibraryUrl, MadeUrlParsesBack)
{
    LibraryUrl values;
    ASSERT_EQ(coverlink::ParseLibraryUrl(coverlink::MakeLibraryUrl("0123abcd", "img1-2-3"), &values), com::S_OK);
    EXPECT_EQ(values.pointer.value_or(""), "0123abcd");
    EXPECT_EQ(values.stream.value_or(""), "img1-2-3");
}

TEST(LibraryUrl, PercentDecodingLeavesBrokenEscapes)
{
    EXPECT_EQ(coverlink::PercentDecode("a%20b"), "a b");
    EXPECT_EQ(coverlink::PercentDecode("100%"), "100%");
    EXPECT_EQ(coverlink::PercentDecode("%zz%4"), "%zz%4");
}
