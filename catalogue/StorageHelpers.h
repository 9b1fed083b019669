// The primitives under the library file: create and open a compound file,
// create and open a stream in it, write an XML document into a stream and
// commit, test whether an element exists, and copy bytes between files,
// streams and resources.
//
// Each helper reports its own failure to the user (a message with the
// application's caption: the "%#x: %s" text of the failure's code, then what
// exactly failed), except where noted, so callers only test the result.
#pragma once

#include "platform/storage/ByteStream.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/StorageStream.h"

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

// Caption of the storage helpers' messages.
inline constexpr std::string_view STORAGE_MESSAGE_CAPTION = "Orbica";

// A new compound file at path (an existing file is replaced), open for
// reading and writing, exclusive.
bool CreateStorageFile(const std::string& path, std::unique_ptr<orbica::storage::CompoundFile>* out);

// The compound file at path, open exclusively. *readOnly is true when the
// file is not writable for us (and for a missing file); then the file is
// opened read-only, else read-write. Messages only with showErrors.
bool OpenStorageFile(const std::string& path, std::unique_ptr<orbica::storage::CompoundFile>* out, bool* readOnly,
                     bool showErrors);

// A new stream name in storage (an existing one is replaced), read-write.
// storage null: false without a message.
bool CreateStorageStream(const std::string& name, orbica::storage::Storage* storage,
                         std::unique_ptr<orbica::storage::StorageStream>* out);

// The stream name of storage, open and positioned at its start. A stream
// that does not exist gives false silently (callers test existence so);
// storage null: false.
bool OpenStorageStream(const std::string& name, orbica::storage::Storage* storage,
                       std::unique_ptr<orbica::storage::StorageStream>* out, bool readOnly);

// The document's XML (UTF-8, with a declaration) written into a new stream
// name of the file's root storage, then the file committed. An empty name
// gives false and creates nothing. A document that cannot be written leaves
// the stream as it was. Once the stream is replaced, a failed write leaves
// it incomplete in memory and a failed commit leaves it uncommitted; the file
// on disk keeps its last commit either way.
bool SaveXmlToStorageStream(const pugi::xml_node& document, const std::string& name,
                            orbica::storage::CompoundFile* file);

// The same without the commit: the stream waits in the file for the next
// commit, which takes it together with every other change made meanwhile.
bool WriteXmlToStorageStream(const pugi::xml_node& document, const std::string& name,
                             orbica::storage::CompoundFile* file);

// Whether storage has a stream or storage of exactly that name (compared
// case-sensitively, unlike the format's own lookup). No message.
bool StorageHasElement(orbica::storage::Storage* storage, const std::string& name);

// The whole file at path written into out. False without a message when the
// file cannot be opened, when it is empty, or when writing fails.
bool CopyFileToStream(const std::string& path, orbica::storage::ByteStream* out);

// The whole stream (from its start) written into a new file at path, which
// replaces an existing one only once complete. An empty stream makes an
// empty file. False when in is null, its end cannot be found, the file
// cannot be created (with a message) or any read or write fails.
bool CopyStreamToFile(orbica::storage::ByteStream* in, const std::string& path);

// The bytes of the resource name of type (from folder, empty for uiassets;
// see LoadResourceToStream) written into a new file at path. False without a
// message for a missing or empty resource or a file that cannot be written.
bool SaveResourceToFile(std::string_view name, std::string_view type, const std::string& path,
                        const std::string& folder = {});
