// orbica-tool lib: makes, changes and shows library files.
//
//   lib new FILE
//   lib addcat FILE PARENT NAME [COMMENT]      prints the new category's position
//   lib addentry FILE CATPOS LABEL [--type N] [--tracks N] [--price X] [--parts K] [--streams]
//                                               prints the new entry's position
//   lib tree FILE                               position, kind, name per node
//   lib mvcat FILE FROM TO, lib mventry FILE FROM TO    print the new position
//   lib rmcat FILE POS, lib rmentry FILE POS
//   lib totals FILE [POS]                       "name: value" lines
//   lib streams FILE POS                        the entry's streams that exist
//   lib export|export-all|import|xml-export ...  see CmdLibTransfer.cpp
//
// Positions: "1/2" a category ("" or "/" the root), "1/2:3" entry 3 of it,
// ":7" entry 7 under the root. Every change is saved before the command ends.
#include "catalogue/CatalogShortNames.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CLibraryTreeSAXHandler.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryPositionText.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/MediaTypeImages.h"
#include "catalogue/library/MemoryLibraryTree.h"
#include "catalogue/library/NodeLookup.h"
#include "tools/orbica-tool/ToolCommand.h"

#include <cstdio>
#include <functional>
#include <string>

namespace orbica::tool {
// The "lib" verbs defined elsewhere; -1 for a verb that is none of them.
int RunLibExtensionVerb(const Arguments& args);
// Export, import and XML export (CmdLibTransfer.cpp); -1 likewise.
int RunLibTransferVerb(const Arguments& args);
} // namespace orbica::tool

namespace {

using namespace orbica;
using namespace orbica::library;
using orbica::tool::Arguments;
using orbica::tool::Fail;

constexpr const char* USAGE =
    "lib new FILE | lib addcat FILE PARENT NAME [COMMENT] | lib tree FILE | lib totals FILE [POS] | lib streams FILE POS";
constexpr const char* MOVE_USAGE = "lib mvcat|mventry FILE FROM TO | lib rmcat|rmentry FILE POS   (POS: \"1/2\" a category, "
                                   "\"/\" the root, \"1/2:3\" entry 3 of category 1/2)";

// Prints the move and remove forms itself and leaves the rest to UsageError, whose result becomes
// the exit status. Callers just return it.
int Usage()
{
    std::fprintf(stderr, "usage: orbica-tool %s\n", MOVE_USAGE);
    return orbica::tool::UsageError(USAGE);
}

// Fills message instead of printing it, so that ChangeLibrary is the one place that reports a
// failure.
bool OpenForChange(CLibraryFile& library, const std::string& path, std::string* message)
{
    bool readOnly = false;
    bool created = false;
    Error error = library.OpenLibrary(path, &readOnly, &created);
    if (error) {
        *message = error.describe();
        return false;
    }
    // Opening a read-only file succeeds and only sets the flag. Without this test the change would
    // run and the trouble would show up at Save at the earliest.
    if (readOnly) {
        *message = path + ": the library file is read-only";
        return false;
    }
    return true;
}

// Opens FILE, runs change, and saves when it succeeds.
int ChangeLibrary(const std::string& path, const std::function<bool(CLibraryFile&, std::string*)>& change)
{
    // The library object lives just for this call, so the callback must not keep references to its
    // document or storage.
    CLibraryFile library;
    std::string message;
    if (!OpenForChange(library, path, &message))
        return Fail(message);
    // A callback that returns false must have filled message, because that text is all the user
    // gets. Save is then not reached.
    if (!change(library, &message))
        return Fail(message);
    // The callbacks print the new position before this point, so a script should go by the exit
    // status, not by the printed position, to know whether the change was saved.
    Error error = library.Save();
    if (error)
        return Fail(error.describe());
    return 0;
}

// Returns 0 on success and otherwise the exit status of a failure already reported, so callers
// write "if (int status = ...) return status". The read-only flag is ignored on purpose of use:
// the callers here only read.
int OpenForReading(CLibraryFile& library, const std::string& path)
{
    bool readOnly = false;
    bool created = false;
    Error error = library.OpenLibrary(path, &readOnly, &created);
    if (error)
        return Fail(error.describe());
    return 0;
}

// Sets message only on failure. Several of these calls can therefore be chained with ||, and the
// message kept is that of the first bad position.
bool ReadCategory(const std::string& text, CategoryPath* path, std::string* message)
{
    if (ParseCategoryPosition(text, path))
        return true;
    *message = "not a category position: \"" + text + "\"";
    return false;
}

// Splits a position into the category path and the entry's number: "1/2:3" gives the path 1/2 and
// n = 3, and ":7" gives the empty path and n = 7.
bool ReadEntry(const std::string& text, CategoryPath* path, uint16_t* n, std::string* message)
{
    if (ParseEntryPosition(text, path, n))
        return true;
    *message = "not an entry position: \"" + text + "\"";
    return false;
}

int RunNew(const Arguments& args)
{
    // The verb counts as args[0], so "lib new FILE" has exactly two arguments. The counts in the
    // other verbs include it as well.
    if (args.size() != 2)
        return Usage();
    CLibraryFile library;
    Error error = library.CreateLibrary(args[1]);
    // Save runs only after a successful creation, so the error reported is that of the first step
    // that failed.
    if (!error)
        error = library.Save();
    return error ? Fail(error.describe()) : 0;
}

int RunAddCategory(const Arguments& args)
{
    if (args.size() != 4 && args.size() != 5)
        return Usage();
    return ChangeLibrary(args[1], [&](CLibraryFile& library, std::string* message) {
        CategoryPath path;
        if (!ReadCategory(args[2], &path, message))
            return false;
        Error error;
        // path goes in as the parent and comes back as the new category, which is why the same
        // variable is printed below. With parent "1" and a new child numbered 3, the output is
        // "1/3". A return of 0 means failure, with the reason in error.
        if (AddCategory(library.GetCatalogDoc(), args[3], args.size() == 5 ? args[4] : std::string(), &path, &error) ==
            0) {
            *message = error.describe();
            return false;
        }
        std::printf("%s\n", FormatCategoryPosition(path).c_str());
        return true;
    });
}

// Options are read before ChangeLibrary opens the file, so a wrong option leaves the library
// alone. They are collected as text and applied only after the entry exists.
int RunAddEntry(const Arguments& args)
{
    if (args.size() < 4)
        return Usage();
    std::string type, tracks, price;
    int parts = 0;
    bool streams = false;
    // An option that needs a value but stands last has hasValue false and so ends in the usage
    // error. The value is taken as it stands, even if it begins with dashes.
    for (size_t i = 4; i < args.size(); ++i) {
        const std::string& option = args[i];
        bool hasValue = i + 1 < args.size();
        if (option == "--streams")
            streams = true;
        else if (option == "--type" && hasValue)
            type = args[++i];
        else if (option == "--tracks" && hasValue)
            tracks = args[++i];
        else if (option == "--price" && hasValue)
            price = args[++i];
        else if (option == "--parts" && hasValue)
            parts = ParseCInteger(args[++i]);
        else
            return Usage();
    }
    return ChangeLibrary(args[1], [&](CLibraryFile& library, std::string* message) {
        CategoryPath path;
        if (!ReadCategory(args[2], &path, message))
            return false;
        CCatalogXmlDoc& doc = library.GetCatalogDoc();
        Error error;
        // 0 is the failure value, so a valid entry number is never 0.
        uint16_t n = AddDisc(doc, path, args[3], &error);
        if (n == 0) {
            *message = error.describe();
            return false;
        }
        // AddDisc hands back only the number, so the node is looked up again in order to set its
        // fields.
        pugi::xml_node entry = FindDisc(doc, path, n);
        // Empty means that the option was not given, and the field is then not written. An option
        // given with an empty text has the same effect.
        if (!type.empty())
            doc.SetChildText(entry, INDEX_MEDIA_TYPE, type, nullptr);
        if (!tracks.empty())
            doc.SetChildText(entry, INDEX_TRACKS, tracks, nullptr);
        if (!price.empty())
            doc.SetChildText(entry, INDEX_PRICE, price, nullptr);
        // Zero or a negative number writes no part count, and the loop for part streams below then
        // adds none either.
        if (parts > 0)
            doc.SetChildText(entry, INDEX_PART_COUNT, std::to_string(parts), nullptr);
        if (streams) {
            // Small stand-ins for what an enrolment writes, so that moves and
            // deletes can be watched at work.
            storage::Storage root = library.GetStorage();
            // The names are built from the path and number just assigned, so this list can be made
            // only after AddDisc. If no type was given, "2" goes into the content document alone,
            // and the entry itself gets no media type.
            std::vector<std::pair<std::string, std::string>> contents = {
                {ContentStreamName(path, n), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a1 xmlns=\"urn:CDs\" i=\"" +
                                                 (type.empty() ? std::string("2") : type) + "\"/>"},
                {GetImageStreamName(path, n), "cover of " + args[3]},
                {GetThumbnailStreamName(path, n), std::string(4, '\0')},
                {GetArchiveStreamName(path, n), std::string(4, '\0')},
            };
            // Parts are numbered from 1: --parts 3 adds the streams of parts 1, 2 and 3.
            // MAX_CONTENT_PARTS caps the number of streams written here.
            for (int k = 1; k <= parts && k <= MAX_CONTENT_PARTS; ++k)
                contents.emplace_back(GetContentPartStreamName(path, n, static_cast<uint32_t>(k)),
                                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a1 xmlns=\"urn:CDs\" i=\"-1\"/>");
            for (const auto& [name, bytes] : contents) {
                // Names grow with the depth of the path and the digits of the numbers, so a deeply
                // nested entry can exceed the limit. The test comes before the stream is created,
                // and returning false skips the Save in ChangeLibrary.
                if (!FitsStreamName(name)) {
                    *message = "the stream name \"" + name + "\" is longer than 31 characters";
                    return false;
                }
                // The pointer belongs to one pass of the loop, so each stream is released before
                // the next one is created.
                std::unique_ptr<storage::StorageStream> stream = root.createStream(name, &error);
                // The order matters: write is called only if the stream exists, and its result is
                // stored in error so that both failures share the message below.
                if (!stream || (error = stream->write(bytes))) {
                    *message = error.describe();
                    return false;
                }
            }
        }
        std::printf("%s\n", FormatEntryPosition(path, n).c_str());
        return true;
    });
}

// Walks the tree depth first. path is one shared object that holds the position of item on entry
// and must hold it again on return. From path 1, category 2 makes it 1/2, its entry 3 prints as
// "1/2:3", and the pop brings back 1 for the next sibling.
void PrintTree(const MemoryLibraryTree& tree, LibraryTreeSink::Item item, CategoryPath& path)
{
    for (LibraryTreeSink::Item child : tree.node(item).children) {
        const MemoryLibraryTree::Node& node = tree.node(child);
        // The node's data carries the number within its parent. Positions use 16-bit numbers,
        // hence the cast.
        uint16_t number = static_cast<uint16_t>(node.data);
        // The image index is the only thing used to tell the kinds apart, so any node with another
        // image is printed as an entry. Entries are not descended into.
        if (node.image == CATEGORY_IMAGE_INDEX) {
            path.push_back(number);
            std::printf("%s\tcategory\t%s\n", FormatCategoryPosition(path).c_str(), node.text.c_str());
            PrintTree(tree, child, path);
            path.pop_back();
        } else {
            // An entry's number is not pushed, because it is formatted separately from the path of
            // the category that holds it.
            std::printf("%s\tentry\t%s\n", FormatEntryPosition(path, number).c_str(), node.text.c_str());
        }
    }
}

int RunTree(const Arguments& args)
{
    if (args.size() != 2)
        return Usage();
    CLibraryFile library;
    if (int status = OpenForReading(library, args[1]))
        return status;
    MemoryLibraryTree tree;
    Error error = LoadLibraryTree(library.GetCatalogDoc(), tree);
    if (error)
        return Fail(error.describe());
    // The empty path stands for the root. PrintTree prints only children, so the root gets no line
    // of its own and an empty library prints nothing.
    CategoryPath path;
    PrintTree(tree, tree.GetRootItem(), path);
    return 0;
}

int RunMoveCategory(const Arguments& args)
{
    if (args.size() != 4)
        return Usage();
    return ChangeLibrary(args[1], [&](CLibraryFile& library, std::string* message) {
        // moved receives the position the category ends up with. That is printed instead of TO,
        // because the move and not the caller settles it.
        CategoryPath from, to, moved;
        if (!ReadCategory(args[2], &from, message) || !ReadCategory(args[3], &to, message))
            return false;
        // Stream names are built from category path and entry number, so a move changes the names
        // that belong to the entries. MoveCategory therefore needs the storage along with the
        // document.
        storage::Storage root = library.GetStorage();
        Error error;
        if (!MoveCategory(library.GetCatalogDoc(), from, to, root, &error, &moved)) {
            *message = error.describe();
            return false;
        }
        std::printf("%s\n", FormatCategoryPosition(moved).c_str());
        return true;
    });
}

int RunMoveEntry(const Arguments& args)
{
    if (args.size() != 4)
        return Usage();
    return ChangeLibrary(args[1], [&](CLibraryFile& library, std::string* message) {
        CategoryPath from, to;
        uint16_t n = 0, moved = 0;
        // The two positions differ in kind: FROM must name an entry and TO a category. "1/2:3" and
        // "4" are accepted, while a TO of "4:1" is not a category position.
        if (!ReadEntry(args[2], &from, &n, message) || !ReadCategory(args[3], &to, message))
            return false;
        storage::Storage root = library.GetStorage();
        Error error;
        // Only the new number comes back, since the new path is already known as to. If the entry
        // gets number 5 in category 4, the output is "4:5".
        if (!MoveDisc(library.GetCatalogDoc(), n, from, to, root, &error, &moved)) {
            *message = error.describe();
            return false;
        }
        std::printf("%s\n", FormatEntryPosition(to, moved).c_str());
        return true;
    });
}

int RunDeleteCategory(const Arguments& args)
{
    if (args.size() != 3)
        return Usage();
    return ChangeLibrary(args[1], [&](CLibraryFile& library, std::string* message) {
        CategoryPath path;
        if (!ReadCategory(args[2], &path, message))
            return false;
        // The storage goes along because the streams of the entries below this category are kept
        // there under names built from their positions, outside the catalogue document.
        storage::Storage root = library.GetStorage();
        Error error;
        if (!DeleteCategory(library.GetCatalogDoc(), path, root, &error)) {
            *message = error.describe();
            return false;
        }
        // Nothing is printed on success, as there is no new position to tell. The exit status is
        // the only answer.
        return true;
    });
}

int RunDeleteEntry(const Arguments& args)
{
    if (args.size() != 3)
        return Usage();
    return ChangeLibrary(args[1], [&](CLibraryFile& library, std::string* message) {
        CategoryPath path;
        uint16_t n = 0;
        if (!ReadEntry(args[2], &path, &n, message))
            return false;
        // As with a category, the entry's streams lie in the storage beside the document, so both
        // are handed over.
        storage::Storage root = library.GetStorage();
        Error error;
        if (!DeleteDisc(library.GetCatalogDoc(), path, n, root, &error)) {
            *message = error.describe();
            return false;
        }
        return true;
    });
}

int RunTotals(const Arguments& args)
{
    if (args.size() != 2 && args.size() != 3)
        return Usage();
    CLibraryFile library;
    if (int status = OpenForReading(library, args[1]))
        return status;
    const CCatalogXmlDoc& doc = library.GetCatalogDoc();
    // Stays empty when no POS is given. The empty path is the root, so the totals then cover the
    // whole library.
    CategoryPath path;
    std::string message;
    if (args.size() == 3 && !ReadCategory(args[2], &path, &message))
        return Fail(message);
    // A position can be well formed and still name nothing, such as "9/9" in a library with one
    // category. This is told as an error and not as a row of zeros.
    pugi::xml_node node = FindCategory(doc, path);
    if (!node)
        return Fail("category " + FormatCategoryPosition(path) + " does not exist");

    std::vector<pugi::xml_node> categories;
    // The same start node and the same false are passed to all four of the selecting and summing
    // calls in this method. Change them together, or the printed lines will no longer describe the
    // same part of the library.
    SelectCategories(doc, &categories, false, node);
    std::vector<pugi::xml_node> entries;
    SelectDiscs(node, &entries, false);
    int64_t discs = 0, folders = 0;
    std::string type;
    for (const pugi::xml_node& entry : entries) {
        // An entry without a number attribute has no position to address it by, and it is left out
        // of both counts.
        if (!entry.attribute(ATTR_NUMBER))
            continue;
        CCatalogXmlDoc::GetChildTextTrimmed(entry, &type, INDEX_MEDIA_TYPE, nullptr);
        // The media type alone decides: FIRST_FOLDER_MEDIA_TYPE and everything above it is a
        // folder, everything below it a disc. Each numbered entry thus lands in exactly one of the
        // two counts.
        if (ParseCInteger(type) >= FIRST_FOLDER_MEDIA_TYPE)
            ++folders;
        else
            ++discs;
    }
    std::printf("categories: %zu\n", categories.size());
    std::printf("discs: %lld\n", static_cast<long long>(discs));
    std::printf("folders: %lld\n", static_cast<long long>(folders));
    // int64_t is long on some platforms and long long on others, so the cast is needed to match
    // %lld.
    std::printf("tracks: %lld\n", static_cast<long long>(CountAudioTracks(doc, node, false)));
    std::printf("price: %.2f\n", SumPrices(doc, node, false));
    return 0;
}

// Builds the names the entry's streams would have and then prints those found in the storage. A
// stream under any other name is therefore not listed.
int RunStreams(const Arguments& args)
{
    if (args.size() != 3)
        return Usage();
    CLibraryFile library;
    if (int status = OpenForReading(library, args[1]))
        return status;
    CategoryPath path;
    uint16_t n = 0;
    std::string message;
    if (!ReadEntry(args[2], &path, &n, &message))
        return Fail(message);
    const CCatalogXmlDoc& doc = library.GetCatalogDoc();
    if (!FindDisc(doc, path, n))
        return Fail("entry " + FormatEntryPosition(path, n) + " does not exist");
    std::vector<std::string> names = {ContentStreamName(path, n)};
    // The count comes from the catalogue document, not from the storage. With a count of 2, parts
    // 1 and 2 are looked for, and a part 3 in the storage would not be shown.
    int parts = GetDiscPartCount(doc, path, n);
    for (int k = 1; k <= parts; ++k)
        names.push_back(GetContentPartStreamName(path, n, static_cast<uint32_t>(k)));
    names.push_back(GetImageStreamName(path, n));
    names.push_back(GetThumbnailStreamName(path, n));
    names.push_back(GetArchiveStreamName(path, n));
    storage::Storage root = library.GetStorage();
    // The length test comes first, so that hasElement is not asked about a name too long to be a
    // stream. The output keeps the order of the list: content, parts, image, thumbnail, archive.
    for (const std::string& name : names)
        if (FitsStreamName(name) && root.hasElement(name))
            std::printf("%s\n", name.c_str());
    return 0;
}

// Each handler gets the whole argument list with the verb still in args[0], so FILE is args[1]
// throughout.
int RunLibCommand(const Arguments& args)
{
    if (args.empty())
        return Usage();
    const std::string& verb = args[0];
    if (verb == "new")
        return RunNew(args);
    if (verb == "addcat")
        return RunAddCategory(args);
    if (verb == "addentry")
        return RunAddEntry(args);
    if (verb == "tree")
        return RunTree(args);
    if (verb == "mvcat")
        return RunMoveCategory(args);
    if (verb == "mventry")
        return RunMoveEntry(args);
    if (verb == "rmcat")
        return RunDeleteCategory(args);
    if (verb == "rmentry")
        return RunDeleteEntry(args);
    if (verb == "totals")
        return RunTotals(args);
    if (verb == "streams")
        return RunStreams(args);
    // Verbs of other subsystems ("add-folder", "content": CmdEnrol.cpp).
    if (int status = orbica::tool::RunLibExtensionVerb(args); status >= 0)
        return status;
    // Asked only when the extension verbs returned -1. A verb that ran and failed with a status of
    // 0 or more has already returned above, so one command never runs two handlers.
    if (int status = orbica::tool::RunLibTransferVerb(args); status >= 0)
        return status;
    return Usage();
}

// The anonymous namespace keeps this name apart from the registrar of the same name in
// CmdEnrol.cpp.
orbica::tool::ToolCommandRegistrar registrar("lib", USAGE, RunLibCommand);
// USAGE leaves out the move, remove and addentry forms, so they are registered separately under
// the same command.
orbica::tool::ToolUsageRegistrar moveUsage("lib", MOVE_USAGE);
orbica::tool::ToolUsageRegistrar addEntryUsage(
    "lib", "lib addentry FILE CATEGORY LABEL [--streams] [--type N] [--tracks N] [--price N] [--parts N]");

} // namespace
