// A compound file (structured storage): a file system of storages and streams
// inside one file, in the public compound-file binary format. Versions 3
// (512-byte sectors) and 4 (4096-byte sectors) are read and written; new
// files are version 4 unless the caller asks for 3.
//
// Why version 4 for new files: its streams may hold more than 4 GiB (a
// library's thumbnails can pass that), and its allocation tables are an
// eighth as long, so the chain of DIFAT sectors that a commit of a change
// far into the file must move (each names the next) is one sector per
// 4 GiB instead of one per 8 MiB: a small commit costs about the same in a
// file of 4 GiB as in one of 64 MiB. The price is that a regular stream
// (4096 bytes or more) takes whole 4096-byte sectors.
//
// Changes are transacted: streams and elements change at once for every
// handle of the file, but the file on disk changes only by commit(), which is
// atomic. New and changed sectors always go to space that is free in the last
// committed state, the header is written last, with a sync before and after;
// so a crash at any moment leaves the file as of the last commit or the new
// one. Closing without commit drops the changes.
//
// One open file may be used from several threads at once: every operation of
// the file and of its Storage and StorageStream handles takes one lock of the
// file. Handles keep working until the file is closed; after that they fail
// with InvalidArgument ("compound file is closed").
//
// A malformed file (bad header, chains that loop or leave the file, a bad
// directory, a truncated file) is refused at open with Corrupt or Truncated
// and a message naming the check.
#pragma once

#include "platform/core/Error.h"
#include "platform/storage/FileIo.h"
#include "platform/storage/Storage.h"
#include "platform/storage/StorageTypes.h"

#include <memory>
#include <string>

namespace orbica::storage {

namespace detail {
class CompoundFileState;
}

class CompoundFile {
public:
    static constexpr int DEFAULT_VERSION = 4; // the major version of new files

    ~CompoundFile(); // close()
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    // A new, empty compound file at path, open for reading and writing and
    // locked exclusively. An existing file at path is replaced, atomically,
    // unless another open holds its lock (AccessDenied). Null on failure.
    static std::unique_ptr<CompoundFile> Create(const std::string& path, Error* error = nullptr,
                                                int version = DEFAULT_VERSION);

    // The same in two steps, for a file that must be complete before it
    // takes its name: a new, empty compound file that lives under a
    // temporary name beside path until publish() (and is removed when
    // closed before), so that a file at path stays whole while the new one
    // is filled and committed.
    static std::unique_ptr<CompoundFile> CreateBeside(const std::string& path, Error* error = nullptr,
                                                      int version = DEFAULT_VERSION);
    // Gives a file from CreateBeside the name path, replacing the file
    // there unless another open holds its lock (AccessDenied). Only what was
    // committed before is in the file so named.
    Error publish();

    // Opens the compound file at path, locked (shared when read-only,
    // exclusive for writing; a conflicting lock gives AccessDenied).
    static std::unique_ptr<CompoundFile> Open(const std::string& path, OpenMode mode, Error* error = nullptr);

    // The same over any FileIo: Create writes a new compound file over io's
    // content; OpenOn reads the one that io holds (ReadWrite needs a writable io).
    static std::unique_ptr<CompoundFile> CreateOn(std::unique_ptr<FileIo> io, Error* error = nullptr,
                                                  int version = DEFAULT_VERSION);
    static std::unique_ptr<CompoundFile> OpenOn(std::unique_ptr<FileIo> io, OpenMode mode, Error* error = nullptr);

    // Whether the file at path begins with the compound-file signature (a
    // library, or a document of another program); false when it cannot be read.
    static bool HasSignature(const std::string& path);

    // The root storage.
    Storage root() const;

    bool readOnly() const;
    // The major version of the format in the file (3 or 4).
    int version() const;

    // Writes every change since the last commit to the file, atomically.
    // After a failed commit the file on disk is as of the last commit (or,
    // when only the final sync failed, possibly the new state). A write the
    // file refused (a full disk) waits in memory and the commit can simply
    // be tried again; only after a failed sync does the object refuse
    // further changes (IoError) and must be reopened.
    //
    // Nothing is committed into a file another program changed: when the
    // path no longer names the file we opened (deleted, moved, replaced)
    // the commit fails with Conflict and the content stays readable, so it
    // can be copied to a new file; when the file itself was written to (its
    // length, header or allocation tables are not as our last commit left
    // them) every further read and write fails with Conflict too.
    Error commit();

    // Drops uncommitted changes, releases the lock and closes the file;
    // every handle of it fails from then on. Harmless when closed already.
    void close();

private:
    explicit CompoundFile(std::shared_ptr<detail::CompoundFileState> state);
    std::shared_ptr<detail::CompoundFileState> m_state; // shared with the handles
    std::string m_temporaryPath; // a file of CreateBeside before publish(): its present name
    std::string m_finalPath;     // and the name it will take
};

} // namespace orbica::storage
