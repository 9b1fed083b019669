#include "ui/ProgramGlobals.h"

namespace orbica::shell {

std::string theLibraryPath;
std::string theLibraryTitle;
bool theLibraryReadOnly = true;
std::string theProgramFolder;
std::string theResourceFolder;
int theLanguageCommand = 770;

} // namespace orbica::shell
