// Puts a run's new streams in the place of an entry's old ones, so that a
// failed step never loses the old content.
#pragma once

#include "platform/core/Error.h"
#include "platform/storage/Storage.h"

#include <string>
#include <utility>
#include <vector>

namespace orbica::enrol {

// For each (new name, old name) pair: the element at the old name (if any)
// is renamed aside, then the new element (if any) takes the old name. Only
// when every step succeeded are the set-aside elements destroyed; after a
// failed step every earlier one is undone and the error is returned, so the
// old elements hold their old names and the new ones theirs.
Error ReplaceStreams(storage::Storage& storage, const std::vector<std::pair<std::string, std::string>>& renames);

} // namespace orbica::enrol
