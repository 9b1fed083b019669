#include "catalogue/transfer/StreamStaging.h"

#include "catalogue/library/LibrarySchema.h"

#include <cstdio>

namespace orbica::transfer {

using namespace orbica::library;

std::vector<std::string> DiscStreamNames(const CategoryPath& path, uint16_t number, int partCount)
{
    int parts = partCount < 0 ? 0 : (partCount > MAX_CONTENT_PARTS ? MAX_CONTENT_PARTS : partCount);
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(parts) + 4);
    names.push_back(ContentStreamName(path, number));
    for (int k = 1; k <= parts; ++k)
        names.push_back(GetContentPartStreamName(path, number, static_cast<uint32_t>(k)));
    names.push_back(GetImageStreamName(path, number));
    names.push_back(GetThumbnailStreamName(path, number));
    names.push_back(GetArchiveStreamName(path, number));
    return names;
}

StreamStaging::StreamStaging(storage::Storage target) : m_target(std::move(target)) {}

StreamStaging::~StreamStaging()
{
    if (!m_done)
        Discard();
}

std::string StreamStaging::FreshName()
{
    for (;;) {
        char name[24];
        std::snprintf(name, sizeof name, "~s%x", ++m_counter);
        if (!m_target.hasElement(name))
            return name;
    }
}

Error StreamStaging::Stage(const storage::Storage& source, const CategoryPath& sourcePath, uint16_t sourceNumber,
                           int partCount, const CategoryPath& targetPath, uint16_t targetNumber)
{
    std::vector<std::string> from = DiscStreamNames(sourcePath, sourceNumber, partCount);
    std::vector<std::string> to = DiscStreamNames(targetPath, targetNumber, partCount);
    for (const std::string& name : to) {
        if (!FitsStreamName(name))
            return Error(ErrorCode::InvalidArgument, "the stream name \"" + name + "\" would exceed " +
                                                         std::to_string(MAX_STREAM_NAME_LENGTH) + " characters");
    }
    for (size_t i = 0; i < from.size(); ++i) {
        if (!source.hasElement(from[i]))
            continue; // an entry need not have every kind of stream
        if (beforeCopy) {
            if (Error error = beforeCopy())
                return error;
        }
        std::string fresh = FreshName();
        if (Error error = source.copyElementTo(from[i], m_target, fresh))
            return Error(error.code, "\"" + from[i] + "\": " + error.message);
        m_staged.emplace_back(std::move(fresh), to[i]);
    }
    // The target's own streams of that place go, also those the incoming
    // entry does not have (a stale cover must not stick to it).
    for (const std::string& name : to)
        m_replaced.push_back(name);
    return {};
}

void StreamStaging::Replace(const CategoryPath& path, uint16_t number, int partCount)
{
    for (std::string& name : DiscStreamNames(path, number, partCount))
        m_replaced.push_back(std::move(name));
}

Error StreamStaging::Commit()
{
    m_done = true;
    for (const std::string& name : m_replaced) {
        if (m_target.hasElement(name)) {
            if (Error error = m_target.destroyElement(name))
                return error;
        }
    }
    for (const auto& [fresh, final] : m_staged) {
        if (Error error = m_target.renameElement(fresh, final))
            return Error(error.code, "\"" + final + "\": " + error.message);
    }
    m_staged.clear();
    m_replaced.clear();
    return {};
}

void StreamStaging::Discard()
{
    m_done = true;
    for (const auto& staged : m_staged)
        (void)m_target.destroyElement(staged.first);
    m_staged.clear();
    m_replaced.clear();
}

} // namespace orbica::transfer
