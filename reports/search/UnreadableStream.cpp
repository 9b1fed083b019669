#include "reports/search/UnreadableStream.h"

std::string DescribeUnreadableStream(const UnreadableStream& stream)
{
    return stream.displayText + " (" + stream.streamName + "): " + stream.reason;
}
