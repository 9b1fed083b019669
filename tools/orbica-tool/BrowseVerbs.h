// The verbs of "orbica-tool browse" that live in files of their own.
#pragma once

#include "tools/orbica-tool/ToolCommand.h"

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/LibraryStreamNames.h"

#include <string>
#include <vector>

namespace orbica::library {
class CLibraryFile;
}
namespace orbica::panes {
class FilesPaneLogic;
}

namespace orbica::tool {

// browse category LIBRARY POS [--sort COLUMN] [--descending]
int RunBrowseCategory(const Arguments& args);
// browse archive LIBRARY POS FILEPATH [INNER] [--sort COLUMN] [--descending]
int RunBrowseArchive(const Arguments& args);
// browse thumbs LIBRARY POS FOLDER
int RunBrowseThumbs(const Arguments& args);
// browse props LIBRARY POS FOLDER FILE
int RunBrowseProps(const Arguments& args);

// Splits the words of args from first on into *words and the options
// "--sort COLUMN" (0 to columns - 1) and "--descending". False for a bad
// column.
bool ParseSortOptions(const Arguments& args, size_t first, int columns, int* column, bool* ascending,
                      std::vector<std::string>* words);

// A folder named on the command line ("A/B", "/A/B"; "" the entry's root)
// as the files pane's path text "/A/B".
std::string FolderArgument(const std::string& text);

// Opens the library at libraryPath into file, then shows the entry's folder
// ("/A/B", "" its root) in logic as the files pane lists it; main receives
// the entry's main content document and must outlive logic's use. False
// with *failure set when that fails or the entry has no such folder.
bool OpenEntryFolder(const std::string& libraryPath, const library::CategoryPath& path, uint16_t entry,
                     const std::string& folder, library::CLibraryFile& file, CCatalogXmlDoc& main,
                     panes::FilesPaneLogic& logic, std::string* failure);

} // namespace orbica::tool
