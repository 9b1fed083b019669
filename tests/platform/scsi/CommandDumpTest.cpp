// Command dumps: parsing, and the replay of their answers.
#include "platform/scsi/CommandDump.h"
#include "platform/scsi/ReplayTransport.h"

#include <gtest/gtest.h>

namespace orbica::scsi {
namespace {

TEST(CommandDumpTest, ReplaysAnswersInOrderAndRepeatsTheLast)
{
    const std::string text = "# two answers to TEST UNIT READY, one to INQUIRY\n"
                             "> 00 00 00 00 00 00\n= 06 28 00\n"
                             "> 00 00 00 00 00 00\n"
                             "> 12 00 00 00 60 00\n< 05 80 00 02\n< 5b 00\n"
                             "> 43 02 00 00 00 00 00 03 24 00\n! timeout\n";
    std::vector<DumpExchange> exchanges;
    Error error;
    ASSERT_TRUE(ParseCommandDump(text, &exchanges, &error)) << error.describe();
    ASSERT_EQ(exchanges.size(), 4u);
    ReplayTransport replay(exchanges, "dump");

    ScsiCommand ready;
    ready.cdbLength = 6;
    EXPECT_TRUE(replay.Execute(ready).senseIs(SENSE_UNIT_ATTENTION, 0x28));
    EXPECT_TRUE(replay.Execute(ready).ok);
    EXPECT_TRUE(replay.Execute(ready).ok);

    uint8_t data[96] = {};
    ScsiCommand inquiry;
    inquiry.cdb = {0x12, 0, 0, 0, 0x60, 0};
    inquiry.cdbLength = 6;
    inquiry.data = data;
    inquiry.transferLength = 4;
    const ScsiResult answer = replay.Execute(inquiry);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.transferred, 4u); // bounded by the transfer length
    EXPECT_EQ(data[0], 0x05);
    EXPECT_EQ(data[4], 0);

    ScsiCommand toc;
    toc.cdb = {0x43, 0x02, 0, 0, 0, 0, 0, 0x03, 0x24, 0};
    toc.cdbLength = 10;
    EXPECT_TRUE(replay.Execute(toc).timedOut);

    ScsiCommand unknown;
    unknown.cdb = {0x1B, 1, 0, 0, 2, 0};
    unknown.cdbLength = 6;
    EXPECT_TRUE(replay.Execute(unknown).senseIs(SENSE_ILLEGAL_REQUEST, 0x20));
}

TEST(CommandDumpTest, FormatRoundTripsAndBadLinesNameTheirNumber)
{
    DumpExchange exchange;
    exchange.cdb = {0x12, 0, 0, 0, 0x60, 0};
    exchange.data.assign(20, 0xAB);
    std::vector<DumpExchange> back;
    Error error;
    ASSERT_TRUE(ParseCommandDump(FormatDumpExchange(exchange), &back, &error));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].data, exchange.data);

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"< 00\n", "line 1: an answer before the first command"},
        {"> 00 00 00 00 00 00\n= 02 3a\n", "line 2: sense is three bytes"},
        {"> 0\n", "line 1: a command block"},
        {"> 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n", "line 1: a command block"},
        {"> 00 00 00 00 00 00\n? what\n", "line 2: a line starts with"},
        {"> 00 00 00 00 00 00\n! crash\n", "line 2: a failure is"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseCommandDump(text, &back, &error));
        EXPECT_NE(error.message.find(message), std::string::npos) << error.message;
    }
}

} // namespace
} // namespace orbica::scsi
