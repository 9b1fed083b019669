#include "enrol/StreamReplacement.h"

namespace orbica::enrol {

namespace {

// A name no element holds, for an old element set aside (31 characters at most).
std::string FreeAsideName(const storage::Storage& storage, size_t& counter)
{
    std::string name;
    do
        name = "~aside-" + std::to_string(counter++);
    while (storage.hasElement(name));
    return name;
}

// One done step, undone in reverse order.
struct Step {
    std::string from;
    std::string to;
};

void Undo(storage::Storage& storage, std::vector<Step>& done)
{
    for (auto step = done.rbegin(); step != done.rend(); ++step)
        (void)storage.renameElement(step->to, step->from); // best effort: the file is not committed yet
    done.clear();
}

} // namespace

Error ReplaceStreams(storage::Storage& storage, const std::vector<std::pair<std::string, std::string>>& renames)
{
    std::vector<Step> done;
    std::vector<std::string> aside;
    size_t counter = 0;
    for (const auto& [newName, oldName] : renames) {
        if (newName == oldName)
            continue;
        if (storage.hasElement(oldName)) {
            std::string asideName = FreeAsideName(storage, counter);
            if (Error failed = storage.renameElement(oldName, asideName)) {
                Undo(storage, done);
                return failed;
            }
            done.push_back({oldName, asideName});
            aside.push_back(asideName);
        }
        if (storage.hasElement(newName)) {
            if (Error failed = storage.renameElement(newName, oldName)) {
                Undo(storage, done);
                return failed;
            }
            done.push_back({newName, oldName});
        }
    }
    for (const std::string& name : aside)
        (void)storage.destroyElement(name); // left over, it would only take space until the entry goes
    return {};
}

} // namespace orbica::enrol
