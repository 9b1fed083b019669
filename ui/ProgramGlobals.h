// Process-wide values of the program, built in main() in start-up order and
// read by the windows: the open library's path and title, whether it was
// opened read-only, the program and resource folders, the current interface
// language's command.
#pragma once

#include <string>
#include <vector>

namespace orbica {
class CUISettingXml;
}
namespace orbica::drives {
class CCDDriveManager;
}

namespace orbica::shell {

extern std::string theLibraryPath;      // full path of the open library; "" while none
extern std::string theLibraryTitle;     // its file title up to the first "."
extern bool theLibraryReadOnly;         // true at start and while opened read-only
extern std::string theProgramFolder;    // folder of the executable, no trailing "/"
extern std::string theResourceFolder;   // where uiassets/ and lang/ are
extern int theLanguageCommand;          // 770, 771 or 772
extern drives::CCDDriveManager* theDriveManager; // the CD/DVD drives, enumerated at start-up; null before and after

// The name tables of the interface language, indexed by the codes they name
// (from "UISetting.XML"; empty until the main window has read them).
extern std::vector<std::string> UIGeneralXMLNameDesc;    // library document fields, by short-name index
extern std::vector<std::string> UICDPartXMLFullNames;    // content document fields, by short-name index
extern std::vector<std::string> ArchivePartXMLFullNames; // archive listing fields, by short-name index
extern std::vector<std::string> MediaTypes;              // media types, by code
extern std::vector<std::string> ExposurePrograms;        // EXIF exposure programs, by code

// Empties the five tables and fills them from settings.
void LoadNameTables(const CUISettingXml& settings);

} // namespace orbica::shell
