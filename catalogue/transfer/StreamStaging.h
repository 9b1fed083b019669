// Copies entries' streams into a library under fresh names and puts them in
// place only when the whole transfer has succeeded, so that a failed or
// cancelled import leaves the target library's streams as they were.
//
//  1. Stage() copies an entry's streams (content, parts, cover, thumbnails,
//     archive listings; what exists) from the source into the target under
//     names that nothing in the target uses ("~s" and a counter), and notes
//     the name each is bound for. Every final name is checked to fit before
//     anything is copied.
//  2. Replace() notes the streams of a target entry that an incoming one
//     takes the place of; they are destroyed at Commit().
//  3. Commit() first destroys whatever still bears a staging name without
//     being staged here: the streams an earlier import moved aside when it
//     was cut off (a crash, a kill) between its save and their removal,
//     which nothing else would ever remove. They go with this save. Then it
//     moves the replaced streams aside (to fresh names), then
//     renames every staged stream to its final name; a failure on the way
//     undoes what it did. After it the caller saves the catalogue and then
//     either calls Settle(), which destroys the streams moved aside, or,
//     when the save failed, Rollback(), which puts every stream back as it
//     was before Commit() (the library in memory must not keep streams that
//     its old catalogue does not describe: the next save would write them).
//  4. Discard() (also the destructor, unless committed) destroys the staged
//     copies and nothing else.
#pragma once

#include "catalogue/library/LibraryStreamNames.h"
#include "platform/core/Error.h"
#include "platform/storage/Storage.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orbica::transfer {

class StreamStaging {
public:
    explicit StreamStaging(storage::Storage target);
    ~StreamStaging();
    StreamStaging(const StreamStaging&) = delete;
    StreamStaging& operator=(const StreamStaging&) = delete;

    Error Stage(const storage::Storage& source, const library::CategoryPath& sourcePath, uint16_t sourceNumber,
                int partCount, const library::CategoryPath& targetPath, uint16_t targetNumber);
    void Replace(const library::CategoryPath& path, uint16_t number, int partCount);

    Error Commit();
    void Settle();
    Error Rollback();
    void Discard();

    size_t stagedCount() const { return m_staged.size(); }
    // Called before each stream copy; a failure it returns fails the copy
    // (tests use it to fail or stop a transfer at every copy in turn).
    std::function<Error()> beforeCopy;

private:
    std::string FreshName();
    void DestroyLeftovers();

    storage::Storage m_target;
    std::vector<std::pair<std::string, std::string>> m_staged; // (fresh name, final name)
    std::vector<std::string> m_replaced;                        // final names moved aside at commit
    std::vector<std::pair<std::string, std::string>> m_aside;   // (fresh name, final name) of those moved
    size_t m_placed = 0;                                        // staged streams renamed to their final name
    unsigned m_counter = 0;                                     // last fresh number handed out
    bool m_done = false;                                        // committed or discarded
};

// The names of an entry's streams in the order Stage() copies them.
std::vector<std::string> DiscStreamNames(const library::CategoryPath& path, uint16_t number, int partCount);

} // namespace orbica::transfer
