/*
 * Opens, creates and saves a library, kept as a compound file together with the parsed tree of its
 * catalogue stream. CreateLibrary and OpenLibrary (through OpenLibraryFile) load that stream with
 * LoadFromStorage into a local document, and hand file and tree to Adopt once the checks have
 * passed. Save and SaveAs go out through WriteCatalogue, which turns the tree into bytes, writes
 * them and commits. m_file, m_path and m_readOnly describe one file and must change together. An
 * Error tests true when it holds a failure, which the early returns rely on.
 */
#include "catalogue/library/CLibraryFile.h"

#include "catalogue/library/CatalogueDepth.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/xml/XmlDocument.h"

#include <algorithm>
#include <cctype>
#include <unistd.h>

namespace orbica::library {

namespace {

// A catalogue larger than this is refused rather than read into memory.
constexpr uint64_t MAX_CATALOGUE_BYTES = orbica::xml::MAX_DOCUMENT_BYTES;

// Code and offset pass through unchanged, so a caller can still branch on the code. Path "a.cds"
// and message "disk full" give "a.cds: disk full". Apply it once per error, or the path appears
// twice.
Error WithPath(const Error& error, const std::string& path)
{
    return Error(error.code, path + ": " + error.message, error.offset);
}

// Element names compare without regard to letter case, as the format does.
bool IsCatalogueStreamName(std::string_view name)
{
    // The sizes must be compared first: this form of std::equal takes its length from name alone
    // and would read past the end of CATEGORIES_STREAM for a longer name. "Categories" matches;
    // "categories2" fails here, with 11 characters against 10.
    return name.size() == CATEGORIES_STREAM.size() &&
           std::equal(name.begin(), name.end(), CATEGORIES_STREAM.begin(), [](char a, char b) {
               // std::tolower is undefined for negative values other than EOF, and a plain char
               // can be negative for a non-ASCII byte.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// A compound file without "categories" is a library only while it holds
// nothing at all (one made but never saved); with other elements it is some
// other program's document (a Word or Excel file), which must never be
// taken for an empty library and written into.
Error CheckHoldsLibrary(const storage::Storage& root)
{
    if (root.hasElement(std::string(CATEGORIES_STREAM)))
        return {};
    std::vector<storage::ElementInfo> elements;
    // A failed listing must not fall through: a vector left empty by it would pass for a new
    // library.
    if (Error error = root.list(elements))
        return error;
    if (elements.empty())
        return {};
    return Error(ErrorCode::NotThisFormat, "it is a compound file but not a library: it holds no stream \"" +
                                               std::string(CATEGORIES_STREAM) + "\" and " +
                                               std::to_string(elements.size()) +
                                               " other elements (perhaps a document of another program)");
}

// Nothing that walks the catalogue may meet a nesting deeper than the
// limits, so a deeper one is refused here, before anything walks it.
Error CheckCatalogueDepth(const pugi::xml_node& root)
{
    // A depth equal to its limit still passes.
    const CatalogueDepth depth = MeasureCatalogueDepth(root);
    if (depth.categories > MAX_CATEGORY_DEPTH)
        return Error(ErrorCode::Corrupt, "the stream \"categories\" is damaged: its categories nest more than " +
                                             std::to_string(MAX_CATEGORY_DEPTH) + " levels deep");
    if (depth.elements > MAX_CATALOGUE_ELEMENT_DEPTH)
        return Error(ErrorCode::Corrupt, "the stream \"categories\" is damaged: its elements nest more than " +
                                             std::to_string(MAX_CATALOGUE_ELEMENT_DEPTH) + " levels deep");
    return {};
}

} // namespace

CLibraryFile::CLibraryFile() = default;

// Changes not saved by now are lost, since Close() does not call Save().
CLibraryFile::~CLibraryFile() { Close(); }

storage::Storage CLibraryFile::GetStorage() const { return m_file ? m_file->root() : storage::Storage(); }

void CLibraryFile::Close()
{
    // m_file is null before the first open and after an earlier Close(), so an explicit Close()
    // followed by the destructor's is allowed.
    if (m_file)
        m_file->close();
    m_file.reset();
    m_document.SetRoot(pugi::xml_node());
    m_path.clear();
    m_readOnly = true;
}

// There is no way to report a failure from here, so callers finish every step that can fail first.
// file must not be null, and loaded gives up its tree.
void CLibraryFile::Adopt(std::unique_ptr<storage::CompoundFile> file, CCatalogXmlDoc& loaded,
                         const std::string& path, bool readOnly)
{
    if (m_file)
        m_file->close();
    m_file = std::move(file);
    m_document.TakeDocument(loaded); // the parsed tree itself, not a copy of it
    m_path = path;
    m_readOnly = readOnly;
}

Error CLibraryFile::LoadFromStorage(const std::string& streamName, storage::Storage& storage,
                                    CCatalogXmlDoc& document, bool* created, bool createIfMissing)
{
    // The old root goes first, so that the early returns below do not leave an earlier catalogue
    // in document.
    document.SetRoot(pugi::xml_node());
    if (!document.IsOpen() && !document.Create())
        return Error(ErrorCode::OutOfMemory, "no document to load the catalogue into");

    Error openError;
    std::unique_ptr<storage::StorageStream> stream = storage.openStream(streamName, storage::OpenMode::ReadOnly, &openError);
    // NotFound alone counts as missing. If another error went on to the branch that creates the
    // stream, an unreadable catalogue would be treated as a new, empty one.
    if (!stream && openError.code != ErrorCode::NotFound)
        return Error(openError.code, "the stream \"" + streamName + "\" cannot be opened: " + openError.message);

    // Read whole into a block the document then parses where it lies.
    orbica::xml::XmlBuffer bytes;
    if (stream) {
        const uint64_t position = stream->tell();
        const uint64_t length = stream->size();
        // Both numbers are unsigned, so this test must precede the subtraction: position 5 with
        // length 3 would wrap to a huge count. At or past the end, bytes stays empty and the
        // empty-catalogue branch takes over.
        if (position < length) {
            if (length - position > MAX_CATALOGUE_BYTES)
                return Error(ErrorCode::OutOfMemory, "the stream \"" + streamName + "\" cannot be read: stream holds " +
                                                         std::to_string(length - position) + " bytes, more than the " +
                                                         std::to_string(MAX_CATALOGUE_BYTES) + " allowed");
            bytes = orbica::xml::XmlBuffer(static_cast<size_t>(length - position));
            if (!bytes.data())
                return Error(ErrorCode::OutOfMemory, "the stream \"" + streamName + "\" does not fit in memory");
            size_t done = 0;
            Error readError = stream->read(bytes.data(), bytes.size(), &done);
            // Cuts the block to what arrived, so the parser never sees the unfilled tail: 100
            // bytes asked and 60 read leave 60.
            bytes.truncate(done);
            if (readError)
                return Error(readError.code, "the stream \"" + streamName + "\" cannot be read: " + readError.message);
        }
        stream.reset();
    } else {
        // Success without a root; *created is not written on this path, so the caller has to test
        // GetRoot().
        if (!createIfMissing)
            return {};
        Error createError;
        if (!storage.createStream(streamName, &createError))
            return Error(createError.code,
                         "the stream \"" + streamName + "\" is missing and cannot be created: " + createError.message);
    }

    if (bytes.size() == 0) { // a new library never saved, or the stream just created
        if (!document.CreateRoot(INDEX_ROOT))
            return Error(ErrorCode::OutOfMemory, "the empty catalogue could not be made");
        if (created)
            *created = true;
        return {};
    }

    // The choice decides where readers find a text: InElement puts it in the element's own value,
    // which CLibraryTreeSAXHandler::Walk takes from node.value(), while Nodes leaves it in child
    // nodes.
    const orbica::xml::ElementText text =
        IsCatalogueStreamName(streamName) ? orbica::xml::ElementText::InElement : orbica::xml::ElementText::Nodes;
    Error parseError = document.LoadXml(std::move(bytes), text);
    if (parseError)
        return Error(ErrorCode::Corrupt, "the stream \"" + streamName + "\" is damaged: " + parseError.message,
                     parseError.offset);
    if (created)
        *created = false;
    return {};
}

Error CLibraryFile::CreateLibrary(const std::string& path)
{
    Error error;
    std::unique_ptr<storage::CompoundFile> file = storage::CompoundFile::Create(path, &error);
    if (!file)
        return WithPath(error, path);
    storage::Storage root = file->root();
    CCatalogXmlDoc loaded;
    bool created = false;
    // The new file has no catalogue stream yet, so this call creates an empty one and gives loaded
    // a bare root. Nothing is committed here.
    error = LoadFromStorage(std::string(CATEGORIES_STREAM), root, loaded, &created, true);
    if (error) {
        file->close();
        return WithPath(error, path);
    }
    Adopt(std::move(file), loaded, path, false);
    return {};
}

Error CLibraryFile::OpenLibrary(const std::string& path, bool* readOnly, bool* created,
                                const std::function<void(const storage::Storage&)>& opened)
{
    // access() also fails for a path that does not exist; the read-only mode chosen then does not
    // matter, as the error comes from Open.
    bool openReadOnly = ::access(path.c_str(), W_OK) != 0;
    Error error;
    std::unique_ptr<storage::CompoundFile> file = storage::CompoundFile::Open(
        path, openReadOnly ? storage::OpenMode::ReadOnly : storage::OpenMode::ReadWrite, &error);
    if (!file)
        return WithPath(error, path);
    // The earlier library is still the held one at this point and GetStorage() would return its
    // root, so the new root is passed as the argument.
    if (opened)
        opened(file->root());

    error = OpenLibraryFile(std::move(file), path, created);
    // OpenLibraryFile has already put the path in front of the message.
    if (error)
        return error;
    if (readOnly)
        *readOnly = openReadOnly;
    return {};
}

Error CLibraryFile::OpenLibraryFile(std::unique_ptr<storage::CompoundFile> file, const std::string& path,
                                    bool* created)
{
    if (!file)
        return Error(ErrorCode::InvalidArgument, "no compound file to open");
    storage::Storage root = file->root();
    CCatalogXmlDoc loaded;
    bool wasCreated = false;
    // This has to run before the load, which is told to create a missing stream and would
    // otherwise add one to another program's document.
    Error error = CheckHoldsLibrary(root);
    if (!error)
        error = LoadFromStorage(std::string(CATEGORIES_STREAM), root, loaded, &wasCreated, true);
    // An empty node has the name "" in pugixml, so a document without a root fails here too.
    if (!error && std::string_view(loaded.GetRoot().name()) != ELEMENT_ROOT)
        error = Error(ErrorCode::Corrupt, "the stream \"categories\" holds no library catalogue (its root element is \"" +
                                              std::string(loaded.GetRoot().name()) + "\", not \"a\")");
    if (!error)
        error = CheckCatalogueDepth(loaded.GetRoot());
    if (error) {
        file->close(); // nothing of this file was changed or committed
        return WithPath(Error(error.code, "the library cannot be opened: " + error.message, error.offset), path);
    }
    // Read before the call: the order in which arguments are evaluated is not fixed, so file could
    // already be emptied by the move when readOnly() is asked for.
    bool readOnly = file->readOnly();
    Adopt(std::move(file), loaded, path, readOnly);
    if (created)
        *created = wasCreated;
    return {};
}

Error CLibraryFile::WriteCatalogue(storage::CompoundFile& file) const
{
    std::string bytes;
    // The whole text is built in memory before the file is touched, so a failure here leaves the
    // stored stream as it was.
    Error error = m_document.SaveXml(bytes);
    if (error)
        return error;
    storage::Storage root = file.root();
    std::unique_ptr<storage::StorageStream> stream = root.createStream(std::string(CATEGORIES_STREAM), &error);
    if (!stream)
        return error;
    error = stream->write(bytes);
    // The stream is let go before commit(), and on the error path as well; a failed write returns
    // without reaching the commit.
    stream.reset();
    if (error)
        return error;
    return file.commit();
}

Error CLibraryFile::Save()
{
    if (!m_file)
        return Error(ErrorCode::InvalidArgument, "no library is open");
    if (m_readOnly)
        return Error(ErrorCode::AccessDenied, m_path + ": the library is open read-only");
    // GetCatalogDoc() hands the document out for changing, so its root can be gone even while a
    // file is open.
    if (!m_document.GetRoot())
        return Error(ErrorCode::InvalidArgument, m_path + ": there is no catalogue to save");
    if (Error error = WriteCatalogue(*m_file))
        return WithPath(error, m_path);
    return {};
}

// m_readOnly is not tested, since the open file is only read here: a read-only library can be
// saved under another path.
Error CLibraryFile::SaveAs(const std::string& path)
{
    if (!m_file)
        return Error(ErrorCode::InvalidArgument, "no library is open");
    if (!m_document.GetRoot())
        return Error(ErrorCode::InvalidArgument, m_path + ": there is no catalogue to save");
    Error error;
    std::unique_ptr<storage::CompoundFile> copy = storage::CompoundFile::CreateBeside(path, &error);
    if (!copy)
        return WithPath(error, path);
    // The entries' streams as the open file holds them now (saved or not),
    // then the catalogue; a failure closes the copy, which removes it.
    storage::Storage from = m_file->root();
    storage::Storage to = copy->root();
    std::vector<storage::ElementInfo> elements;
    if ((error = from.list(elements)))
        return WithPath(Error(error.code, "the open library cannot be read: " + error.message), path);
    for (const storage::ElementInfo& element : elements) {
        // The stored catalogue may be older than the tree in memory; WriteCatalogue puts the
        // current one into the copy instead.
        if (IsCatalogueStreamName(element.name))
            continue;
        if ((error = from.copyElementTo(element.name, to)))
            return WithPath(Error(error.code, "\"" + element.name + "\" cannot be copied: " + error.message), path);
    }
    // The order matters: publish() runs only if the catalogue was written and committed, and error
    // keeps whichever failure came first.
    if ((error = WriteCatalogue(*copy)) || (error = copy->publish()))
        return WithPath(error, path);
    // Closed only after publish() succeeded; every return above leaves m_file, m_path and
    // m_readOnly as they were. m_document needs no change, as the copy was written from it.
    m_file->close(); // its changes live on in the copy
    m_file = std::move(copy);
    m_path = path;
    // The copy was made for writing, so later calls to Save() work even if the source was open
    // read-only.
    m_readOnly = false;
    return {};
}

} // namespace orbica::library
