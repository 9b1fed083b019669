#include "enrol/LeftOutNotice.h"

#include "enrol/ContentDocument.h"

namespace orbica::enrol {

std::vector<std::string> DescribeLeftOutFolders(const ScanProgress& progress)
{
    std::vector<std::string> sentences;
    if (uint64_t count = progress.unreadableFolders.load())
        sentences.push_back(std::to_string(count) +
                            " folder(s) could not be read; they are recorded with their names and times, "
                            "without their contents.");
    if (uint64_t count = progress.tooDeepFolders.load())
        sentences.push_back(std::to_string(count) + " folder(s) lie deeper than " +
                            std::to_string(MAX_LISTED_LEVEL) +
                            " levels; they are recorded with their names and times, without their contents.");
    if (uint64_t count = progress.unreadableFiles.load())
        sentences.push_back(std::to_string(count) +
                            " file(s) could not be opened; they are recorded with their names, sizes and times, "
                            "without what they hold.");
    return sentences;
}

} // namespace orbica::enrol
