// The names a user gave folders and files of an entry in the files pane
// ("e3") carried from the entry's old content streams to those of a new scan
// of the same folder, so that enrolling it again keeps them. An item keeps
// its name when an item of the same kind stands at the same path.
#pragma once

#include "catalogue/library/LibraryStreamNames.h"
#include "platform/core/Error.h"
#include "platform/storage/Storage.h"

#include <map>
#include <string>

namespace orbica::enrol {

// Key: 'a' (folder) or 'b' (file), then the item's path below the entry's
// root (names joined by "\"); value: the user's name.
using UserNames = std::map<std::string, std::string>;

// The user names of entry n's main stream and its parts 1..partCount. A
// stream that is missing adds nothing; one that does not read is an error.
Error CollectUserNames(storage::Storage& storage, const library::CategoryPath& path, uint16_t n, int partCount,
                       UserNames* names);

// Writes the names into entry n's streams (main and parts 1..partCount) at
// the items they name; a stream without such an item is left as it is.
Error ApplyUserNames(storage::Storage& storage, const library::CategoryPath& path, uint16_t n, int partCount,
                     const UserNames& names);

// Both steps: the names of entry from (with fromParts parts) written into
// the streams of entry to (with toParts parts). The error says what failed.
Error CarryUserNames(storage::Storage& storage, const library::CategoryPath& path, uint16_t from, int fromParts,
                     uint16_t to, int toParts);

} // namespace orbica::enrol
