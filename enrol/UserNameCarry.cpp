#include "enrol/UserNameCarry.h"

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/CLibraryFile.h"
#include "enrol/ContentDocument.h"

#include <functional>
#include <vector>

namespace orbica::enrol {

namespace {

std::string Child(const pugi::xml_node& node, std::string_view name)
{
    return node.child(std::string(name).c_str()).text().as_string();
}

// Calls visit(element, key) for every folder and file element below parent,
// whose items lie at the folder path prefix.
void WalkItems(pugi::xml_node parent, const std::string& prefix,
               const std::function<void(pugi::xml_node, const std::string&)>& visit)
{
    for (pugi::xml_node item = parent.first_child(); item; item = item.next_sibling()) {
        const std::string_view kind = item.name();
        if (kind != content::FOLDER && kind != content::FILE)
            continue;
        const std::string itemPath = prefix.empty() ? Child(item, content::NAME) : prefix + '\\' + Child(item, content::NAME);
        visit(item, std::string(kind) + itemPath);
        if (kind == content::FOLDER)
            WalkItems(item, itemPath, visit);
    }
}

// The streams of entry n: the main one, then the parts (whose items lie at
// the folder path of their own "e2").
std::vector<std::string> StreamNames(const library::CategoryPath& path, uint16_t n, int partCount)
{
    std::vector<std::string> names{library::ContentStreamName(path, n)};
    for (int k = 1; k <= partCount; ++k)
        names.push_back(library::GetContentPartStreamName(path, n, static_cast<uint32_t>(k)));
    return names;
}

// Calls use(document, name) for each of entry n's streams that exists;
// one that does not read is an error.
Error ForEachStream(storage::Storage& storage, const library::CategoryPath& path, uint16_t n, int partCount,
                    const std::function<Error(CCatalogXmlDoc&, const std::string&)>& use)
{
    for (const std::string& name : StreamNames(path, n, partCount)) {
        if (!storage.hasElement(name))
            continue;
        CCatalogXmlDoc document;
        bool created = false;
        if (Error error = library::CLibraryFile::LoadFromStorage(name, storage, document, &created, false))
            return error;
        if (!document.GetRoot())
            continue;
        if (Error error = use(document, name))
            return error;
    }
    return {};
}

std::string PartPrefix(const pugi::xml_node& root) { return Child(root, content::PART_FOLDER); }

} // namespace

Error CollectUserNames(storage::Storage& storage, const library::CategoryPath& path, uint16_t n, int partCount,
                       UserNames* names)
{
    return ForEachStream(storage, path, n, partCount, [names](CCatalogXmlDoc& document, const std::string&) {
        WalkItems(document.GetRoot(), PartPrefix(document.GetRoot()), [names](pugi::xml_node item, const std::string& key) {
            const std::string own = Child(item, content::DISPLAY_NAME);
            if (!own.empty())
                (*names)[key] = own;
        });
        return Error();
    });
}

Error ApplyUserNames(storage::Storage& storage, const library::CategoryPath& path, uint16_t n, int partCount,
                     const UserNames& names)
{
    if (names.empty())
        return {};
    return ForEachStream(storage, path, n, partCount, [&](CCatalogXmlDoc& document, const std::string& name) {
        bool changed = false;
        WalkItems(document.GetRoot(), PartPrefix(document.GetRoot()), [&](pugi::xml_node item, const std::string& key) {
            const auto found = names.find(key);
            if (found == names.end())
                return;
            const std::string element(content::DISPLAY_NAME);
            pugi::xml_node own = item.child(element.c_str());
            if (!own)
                own = item.append_child(element.c_str());
            own.text().set(found->second.c_str());
            changed = true;
        });
        if (!changed)
            return Error();
        std::string bytes;
        if (Error error = document.SaveXml(bytes))
            return error;
        Error error;
        std::unique_ptr<storage::StorageStream> stream = storage.createStream(name, &error);
        if (!stream)
            return error ? error : Error(ErrorCode::IoError, "the stream " + name + " cannot be written");
        return stream->write(bytes);
    });
}

Error CarryUserNames(storage::Storage& storage, const library::CategoryPath& path, uint16_t from, int fromParts,
                     uint16_t to, int toParts)
{
    UserNames names;
    Error error = CollectUserNames(storage, path, from, fromParts, &names);
    if (!error)
        error = ApplyUserNames(storage, path, to, toParts, names);
    if (error)
        return Error(error.code, "the names given to the entry's items cannot be kept: " + error.message);
    return {};
}

} // namespace orbica::enrol
