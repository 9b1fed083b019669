/*
 * Keeps two lists of name pairs, fresh to final for incoming streams and aside to final for
 * displaced ones; Commit() works through them forwards and Rollback() backwards. Before Commit()
 * the target only gains streams under fresh names, so destroying those undoes everything. Stage()
 * and Replace() may be called for many entries, then Commit() once; when Commit() fails it has
 * already called Rollback(), and the caller has nothing left to settle.
 */
#include "catalogue/transfer/StreamStaging.h"

#include "catalogue/library/LibrarySchema.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace orbica::transfer {

using namespace orbica::library;

namespace {

constexpr std::string_view STAGING_PREFIX = "~s";

// "~s" and lowercase hexadecimal digits: the names FreshName() hands out.
bool IsStagingName(std::string_view name)
{
    // The bare prefix does not count: "~s1f" is a staging name, "~s" and "~s1G" are not.
    if (name.size() <= STAGING_PREFIX.size() || name.substr(0, STAGING_PREFIX.size()) != STAGING_PREFIX)
        return false;
    return std::all_of(name.begin() + STAGING_PREFIX.size(), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

std::vector<std::string> DiscStreamNames(const CategoryPath& path, uint16_t number, int partCount)
{
    int parts = partCount < 0 ? 0 : (partCount > MAX_CONTENT_PARTS ? MAX_CONTENT_PARTS : partCount);
    std::vector<std::string> names;
    // The four besides the parts are the content, image, thumbnail and archive streams.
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
        std::snprintf(name, sizeof name, "~s%x", ++m_counter); // STAGING_PREFIX and hexadecimal
        // The counter starts at 1 and passes over names the target still holds, such as those left
        // by an earlier import.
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
    // Both lists were built with the same partCount, so index i means the same kind of stream in
    // each. A failure midway keeps the earlier copies in m_staged until Discard() or the
    // destructor destroys them.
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

void StreamStaging::DestroyLeftovers()
{
    std::vector<storage::ElementInfo> elements;
    if (m_target.list(elements))
        return; // a clean-up only: the import goes on without it
    std::unordered_set<std::string> ours;
    for (const auto& staged : m_staged)
        ours.insert(staged.first);
    for (const storage::ElementInfo& element : elements) {
        if (IsStagingName(element.name) && !ours.count(element.name))
            (void)m_target.destroyElement(element.name);
    }
}

Error StreamStaging::Commit()
{
    // From here the destructor no longer cleans up, so a successful commit has to be ended by
    // Settle() or Rollback().
    m_done = true;
    // This must come before the first move aside: the aside names are staging names too and are
    // not in m_staged, so a later run would destroy the very streams Rollback() needs.
    DestroyLeftovers();
    for (const std::string& name : m_replaced) {
        // A name can be noted twice, by Stage() and by Replace(); the second time it has already
        // moved and is skipped.
        if (!m_target.hasElement(name))
            continue;
        std::string aside = FreshName();
        if (Error error = m_target.renameElement(name, aside)) {
            (void)Rollback();
            return Error(error.code, "\"" + name + "\": " + error.message);
        }
        m_aside.emplace_back(std::move(aside), name);
    }
    // m_placed counts only completed renames: if the third of five fails it is 2, and Rollback()
    // takes back just those two.
    for (; m_placed < m_staged.size(); ++m_placed) {
        const auto& [fresh, final] = m_staged[m_placed];
        if (Error error = m_target.renameElement(fresh, final)) {
            (void)Rollback();
            return Error(error.code, "\"" + final + "\": " + error.message);
        }
    }
    m_replaced.clear();
    return {};
}

void StreamStaging::Settle()
{
    // Failures are ignored because a stream that stays behind still bears a staging name, which
    // the next import's commit looks for.
    for (const auto& aside : m_aside)
        (void)m_target.destroyElement(aside.first);
    m_aside.clear();
    m_staged.clear();
    m_placed = 0;
}

// Back to the state before Commit(): the placed streams return to their
// staged names, the streams moved aside to their own, and the staged
// copies go.
Error StreamStaging::Rollback()
{
    Error first;
    // The placed streams go back first because they occupy the final names that the streams moved
    // aside need again. An error does not stop either loop; the first one is returned after
    // everything has been tried.
    for (size_t i = m_placed; i > 0; --i) {
        const auto& [fresh, final] = m_staged[i - 1];
        if (Error error = m_target.renameElement(final, fresh); error && !first)
            first = error;
    }
    m_placed = 0;
    for (size_t i = m_aside.size(); i > 0; --i) {
        const auto& [aside, final] = m_aside[i - 1];
        if (Error error = m_target.renameElement(aside, final); error && !first)
            first = error;
    }
    m_aside.clear();
    Discard();
    return first;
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
