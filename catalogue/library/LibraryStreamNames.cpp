#include "catalogue/library/LibraryStreamNames.h"

namespace orbica::library {

std::string JoinCategoryPath(const CategoryPath& path, std::string_view separator)
{
    std::string text;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i)
            text.append(separator);
        text.append(std::to_string(path[i]));
    }
    return text;
}

namespace {

std::string EntryStreamName(std::string_view kind, const CategoryPath& path, uint16_t n)
{
    std::string name(kind);
    name += JoinCategoryPath(path, "-");
    if (n != 0) {
        name += '-';
        name += std::to_string(n);
    }
    return name;
}

} // namespace

std::string ContentStreamName(const CategoryPath& path, uint16_t n)
{
    return EntryStreamName("col", path, n) + ".xml";
}

std::string GetContentPartStreamName(const CategoryPath& path, uint16_t n, uint32_t k)
{
    std::string name = EntryStreamName("col", path, n);
    if (n != 0) {
        name += '-';
        name += std::to_string(k);
    }
    return name;
}

std::string GetImageStreamName(const CategoryPath& path, uint16_t n) { return EntryStreamName("img", path, n); }
std::string GetThumbnailStreamName(const CategoryPath& path, uint16_t n) { return EntryStreamName("thu", path, n); }
std::string GetArchiveStreamName(const CategoryPath& path, uint16_t n) { return EntryStreamName("arc", path, n); }

} // namespace orbica::library
