#include "OrbicaDecomp/ListingRecordWriter.h"

#include "platform/storage/ByteStream.h"

orbica::Error WriteListingRecord(orbica::storage::ByteStream& stream, const std::string& record, uint64_t* start)
{
    const uint64_t position = stream.tell();
    if (start)
        *start = position;
    // The record is complete before the first byte goes out, so the length
    // field never needs a second write.
    orbica::Error error = stream.write(record.data(), record.size());
    if (error)
        return error;
    return stream.seek(0, orbica::storage::SeekOrigin::End);
}
