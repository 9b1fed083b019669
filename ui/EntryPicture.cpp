/*
 * Stores, removes and looks up an entry's cover picture, which lives in two places: a storage
 * stream and a child text of the catalogue entry. Checks come first, then the old stream is read
 * into memory, then the stream changes and the text last, so a failure needs only the stream put
 * back. The stream's name is derived from the category path and entry number alike in all three
 * operations. Locking the library and marking it modified are left to the caller.
 */
#include "ui/EntryPicture.h"

#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/core/RegularFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <optional>

namespace orbica::shell {

namespace {

// Pictures with more pixels than this are refused: a header can claim any size.
constexpr int64_t MAX_COVER_PIXELS = 256ll << 20;
// The check decodes at most this size: enough to read every byte of the data.
constexpr int CHECK_SIDE = 256;

Error CheckWritable(const library::CLibraryFile& library)
{
    if (!library.IsOpen())
        return Error(ErrorCode::InvalidArgument, "no library is open");
    if (library.IsReadOnly())
        return Error(ErrorCode::AccessDenied, "the library is open read-only");
    return {};
}

// The stream's bytes, or nothing when it does not exist.
Error ReadStreamIfAny(const storage::Storage& storage, const std::string& name, std::optional<std::string>* out)
{
    // An empty optional means the stream is absent, while an empty string means it exists without
    // bytes. RestoreStream() depends on the difference to choose between deleting and rewriting.
    out->reset();
    if (!storage.hasElement(name))
        return {};
    Error error;
    auto stream = storage.openStream(name, storage::OpenMode::ReadOnly, &error);
    if (!stream)
        return error;
    std::string bytes;
    // The bound is 4 * 64 MiB = 256 MiB, so a stored cover above the limit for new files can still
    // be kept for a rollback.
    if (Error read = stream->readToEnd(bytes, MAX_COVER_PICTURE_BYTES * 4))
        return read;
    *out = std::move(bytes);
    return {};
}

Error WriteStream(storage::Storage& storage, const std::string& name, const std::string& bytes)
{
    Error error;
    auto stream = storage.createStream(name, &error);
    if (!stream)
        return error;
    return stream->write(bytes);
}

// Puts a stream back as it was before (absent or with its old bytes).
void RestoreStream(storage::Storage& storage, const std::string& name, const std::optional<std::string>& before)
{
    // Results are dropped because the caller is already returning the error that led here.
    if (before)
        (void)WriteStream(storage, name, *before);
    else if (storage.hasElement(name))
        (void)storage.destroyElement(name);
}

} // namespace

bool IsDecodablePicture(const std::string& bytes)
{
    // fromRawData() does not copy; bytes outlives the buffer and the reader, which both end with
    // this function.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Judged by the size the reader reports before the pixels are decoded. The limit equals 16384
    // x 16384 pixels, which still passes. The cast comes before the product because 65536 x 65536
    // would overflow an int. Data whose size cannot be told is refused too.
    if (!size.isValid() || size.isEmpty() || static_cast<int64_t>(size.width()) * size.height() > MAX_COVER_PIXELS)
        return false;
    // A 10000 x 10 picture scales to 256 x 0, which expandedTo() lifts to 256 x 1 so that there is
    // something to decode.
    if (size.width() > CHECK_SIDE || size.height() > CHECK_SIDE)
        reader.setScaledSize(size.scaled(CHECK_SIDE, CHECK_SIDE, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return !reader.read().isNull();
}

// Everything that can be refused is tested before the first write, so those errors leave stream
// and entry untouched. The saved old content serves the two steps after that.
Error StoreEntryPicture(library::CLibraryFile& library, const library::CategoryPath& path, uint16_t n,
                        const std::string& picturePath)
{
    if (Error error = CheckWritable(library))
        return error;
    if (n == 0)
        return Error(ErrorCode::InvalidArgument, "a picture belongs to an entry, not to a category");
    std::vector<uint8_t> fileBytes;
    if (Error error = RegularFile::ReadAll(picturePath, fileBytes, MAX_COVER_PICTURE_BYTES))
        return error;
    std::string bytes(fileBytes.begin(), fileBytes.end());
    if (!IsDecodablePicture(bytes))
        return Error(ErrorCode::NotThisFormat, picturePath + " is not a picture that can be read");

    CCatalogXmlDoc& doc = library.GetCatalogDoc();
    pugi::xml_node entry = library::FindDisc(doc, path, n);
    if (!entry)
        return Error(ErrorCode::NotFound, "the entry is not in the library");
    const std::string name = library::GetImageStreamName(path, n);
    // The name is built from the category path, so the depth of the entry decides whether it fits.
    if (!library::FitsStreamName(name))
        return Error(ErrorCode::InvalidArgument, "the entry lies too deep for a picture stream");

    storage::Storage storage = library.GetStorage();
    std::optional<std::string> before;
    if (Error error = ReadStreamIfAny(storage, name, &before))
        return error;
    if (Error error = WriteStream(storage, name, bytes)) {
        // A failed write may already have created or cut the stream, so it is put back here as
        // well.
        RestoreStream(storage, name, before);
        return error;
    }
    if (!doc.SetChildText(entry, library::INDEX_COVER_SOURCE, picturePath, nullptr)) {
        RestoreStream(storage, name, before);
        return Error(ErrorCode::Corrupt, "the picture's path could not be recorded in the entry");
    }
    return {};
}

// Takes the stream away first and empties the path second. When there was no stream, the rollback
// finds nothing to restore and does nothing.
Error RemoveEntryPicture(library::CLibraryFile& library, const library::CategoryPath& path, uint16_t n)
{
    if (Error error = CheckWritable(library))
        return error;
    CCatalogXmlDoc& doc = library.GetCatalogDoc();
    pugi::xml_node entry = library::FindDisc(doc, path, n);
    if (!entry)
        return Error(ErrorCode::NotFound, "the entry is not in the library");
    const std::string name = library::GetImageStreamName(path, n);
    storage::Storage storage = library.GetStorage();
    std::optional<std::string> before;
    if (Error error = ReadStreamIfAny(storage, name, &before))
        return error;
    if (before) {
        if (Error error = storage.destroyElement(name))
            return error;
    }
    std::string source;
    const bool hadSource = CCatalogXmlDoc::GetChildText(entry, &source, library::INDEX_COVER_SOURCE, nullptr);
    // Emptied only when the child exists, so an entry that never had a cover does not gain an
    // empty one.
    if (hadSource && !doc.SetChildText(entry, library::INDEX_COVER_SOURCE, "", nullptr)) {
        RestoreStream(storage, name, before);
        return Error(ErrorCode::Corrupt, "the picture's path could not be removed from the entry");
    }
    return {};
}

// Looks at the stream alone, so a path recorded in the entry without a stream does not count as a
// cover.
bool HasEntryPicture(const library::CLibraryFile& library, const library::CategoryPath& path, uint16_t n)
{
    if (!library.IsOpen() || n == 0)
        return false;
    return library.GetStorage().hasElement(library::GetImageStreamName(path, n));
}

} // namespace orbica::shell
