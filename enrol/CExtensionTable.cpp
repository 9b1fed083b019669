#include "enrol/CExtensionTable.h"

#include <initializer_list>

namespace orbica::enrol {

namespace {

struct Group {
    FileClass fileClass;
    uint8_t subType;
    std::initializer_list<std::string_view> extensions;
};

const std::initializer_list<Group>& Groups()
{
    static const std::initializer_list<Group> groups = {
        {FileClass::Archive, 0, {"cab"}},
        {FileClass::Archive, 1, {"jar", "moz", "sar", "zip", "z"}},
        {FileClass::Archive, 2, {"rar"}},
        {FileClass::Archive, 3, {"gz", "gzip", "tar", "tgz", "tz", "taz", "tzb", "tpz", "txf"}},
        {FileClass::Archive, 4, {"arj"}},
        {FileClass::Archive, 5, {"ace"}},
        {FileClass::Archive, 6, {"lzh", "lha", "lhw", "lzw", "lzs", "lzx"}},
        {FileClass::Archive, 7, {"sfx"}},
        {FileClass::Document, DOCUMENT_MODULE, {"dll", "ole", "olb", "sys", "vbx", "vxd"}},
        {FileClass::Document, DOCUMENT_HTML, {"hta", "htm", "html", "htt", "htx", "jsp", "php", "php3", "phtml"}},
        {FileClass::Document,
         DOCUMENT_OFFICE,
         {"doc", "dot", "eml", "ldb", "lko", "mad", "maf", "maq", "mar", "mat", "mdb", "mde", "mer", "mmf",
          "msc", "msi", "msp", "ppi", "pps", "ppt", "pwz", "pxl", "qef", "rtf", "vsd", "vss", "vsw", "wab",
          "wpg", "wpk", "wpm", "wpt", "xla", "xlb", "xlc", "xld", "xlk", "xll", "xlm", "xls", "xlv", "xlw"}},
        {FileClass::Document, DOCUMENT_PDF, {"pdf"}},
        {FileClass::Audio, 0, {"mp2", "mp3"}},
        {FileClass::Audio, 1, {"ogg", "ogm"}},
        {FileClass::Audio, 2, {"asf", "wma"}},
        {FileClass::Picture,
         0,
         {"bah", "bal", "bm", "bmp", "brh", "brl", "dah", "dal", "ddb", "dib", "emf", "gif", "ico",
          "jff", "jfif", "jif", "jpe", "jpeg", "jpg", "jtf", "pbm", "png", "raw", "rdi", "tif", "tiff"}},
        {FileClass::Executable, SUBTYPE_ANY, {"exe"}},
    };
    return groups;
}

int BucketOf(std::string_view extension)
{
    if (extension.empty() || extension[0] < 'a' || extension[0] > 'z')
        return -1;
    return extension[0] - 'a';
}

} // namespace

CExtensionTable::CExtensionTable()
{
    for (const Group& group : Groups())
        for (std::string_view extension : group.extensions)
            Add(extension, group.fileClass, group.subType);
}

void CExtensionTable::Add(std::string_view extension, FileClass fileClass, uint8_t subType)
{
    int bucket = BucketOf(extension);
    if (bucket < 0)
        return;
    m_buckets[bucket].push_back({std::string(extension.substr(1)), fileClass, subType});
}

bool CExtensionTable::Lookup(std::string_view extension, FileClass* fileClass, uint8_t* subType) const
{
    int bucket = BucketOf(extension);
    if (bucket < 0)
        return false;
    for (const Row& row : m_buckets[bucket]) {
        if (row.rest == extension.substr(1)) {
            *fileClass = row.fileClass;
            *subType = row.subType;
            return true;
        }
    }
    return false;
}

size_t CExtensionTable::RowCount() const
{
    size_t count = 0;
    for (const auto& bucket : m_buckets)
        count += bucket.size();
    return count;
}

bool IsPictureExtension(std::string_view extension)
{
    static constexpr std::string_view PICTURES[] = {"bmp", "bm",  "bah", "bal",  "brh",  "brl", "dib", "ddb",
                                                    "dah", "dal", "emf", "gif",  "ico",  "jpg", "jff", "jif",
                                                    "jfif", "jpeg", "jpe", "jtf", "png", "pbm", "tif", "tiff"};
    if (extension.empty())
        return false;
    for (std::string_view picture : PICTURES)
        if (picture == extension)
            return true;
    return false;
}

} // namespace orbica::enrol
