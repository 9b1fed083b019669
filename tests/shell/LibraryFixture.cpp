#include "tests/shell/LibraryFixture.h"

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/storage/StorageStream.h"

#include <fstream>
#include <iterator>

namespace orbica::fixture {

std::string MakeFixtureLibrary(const std::string& path, const std::string& pictureBytes)
{
    library::CLibraryFile file;
    if (Error error = file.CreateLibrary(path))
        return error.describe();
    CCatalogXmlDoc& doc = file.GetCatalogDoc();
    library::CategoryPath music;
    Error error;
    if (!library::AddCategory(doc, "Music", "", &music, &error))
        return error.describe();
    if (!library::AddDisc(doc, music, "Best of", &error))
        return error.describe();
    library::CategoryPath films;
    if (!library::AddCategory(doc, "Films", "", &films, &error))
        return error.describe();
    if (!pictureBytes.empty()) {
        storage::Storage root = file.GetStorage();
        std::unique_ptr<storage::StorageStream> stream = root.createStream(FixturePictureStream(), &error);
        if (!stream)
            return error.describe();
        if (Error writeError = stream->write(pictureBytes))
            return writeError.describe();
    }
    if (Error saveError = file.Save())
        return saveError.describe();
    return {};
}

std::string FixturePictureStream() { return library::GetImageStreamName({1}, 1); }

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace orbica::fixture
