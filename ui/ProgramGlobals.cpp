/*
 * Defines the program's shared values with their state before start-up, and refills the five name
 * tables from the settings by one XPath query each.
 */
#include "ui/ProgramGlobals.h"

#include "catalogue/settings/CUISettingXml.h"

namespace orbica::shell {

std::string theLibraryPath;
std::string theLibraryTitle;
bool theLibraryReadOnly = true;
std::string theProgramFolder;
std::string theResourceFolder;
// The number LanguageCodeToCommand gives for "en".
int theLanguageCommand = 770;
drives::CCDDriveManager* theDriveManager = nullptr;

std::vector<std::string> UIGeneralXMLNameDesc;
std::vector<std::string> UICDPartXMLFullNames;
std::vector<std::string> ArchivePartXMLFullNames;
std::vector<std::string> MediaTypes;
std::vector<std::string> ExposurePrograms;

void LoadNameTables(const CUISettingXml& settings)
{
    // Pairs each query with the vector it fills; the loop empties a vector before its query, so
    // names from an earlier call do not outlast a failed one.
    const struct {
        const char* xpath;
        std::vector<std::string>* table;
    } tables[] = {
        {"//UIGeneralXMLNameDesc/n", &UIGeneralXMLNameDesc},
        {"//UICDPartXMLFullNames/n", &UICDPartXMLFullNames},
        {"//ArchivePartXMLFullNames/n", &ArchivePartXMLFullNames},
        {"//MediaTypes/n", &MediaTypes},
        {"//ExposurePrograms/n", &ExposurePrograms},
    };
    for (const auto& entry : tables) {
        entry.table->clear();
        (void)settings.GetTextList(entry.xpath, entry.table); // a table the file lacks stays empty
    }
}

} // namespace orbica::shell
