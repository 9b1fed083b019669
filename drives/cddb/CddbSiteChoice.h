// Which CDDB site the user works with: the entries of the site drop-down, the
// entry that matches the saved choice, and the site a lookup is given.
// Settings: section "FreeDBSelected", key "site_name" (the chosen host).
#pragma once

#include "drives/cddb/CddbTypes.h"

#include <string>
#include <vector>

namespace orbica {
class CSettingsStore;
}

namespace orbica::drives {

constexpr const char* CDDB_SITE_SECTION = "FreeDBSelected";
constexpr const char* CDDB_SITE_KEY = "site_name";

// "host, port, description".
std::string FormatSiteEntry(const CddbSite& site);

struct SiteSelection {
    int index = -1;         // entry to select, -1 for none
    bool saveHost = false;  // store the selected entry's host as the choice
};

// Nothing saved: entry 0, saved. Otherwise the first entry whose text starts
// with the saved text (ignoring case), searched from the second entry to the
// last and then the first; entry 0 is saved again. No match: none selected.
SiteSelection ChooseSite(const std::vector<CddbSite>& sites, const std::string& saved);

// The site a lookup uses: the selected one when more than one is offered;
// otherwise target stays as it was (the client's default server).
void SiteForLookup(const std::vector<CddbSite>& sites, int selected, CddbSite* target);

std::string ReadSavedSite(const CSettingsStore& store);
bool SaveSite(CSettingsStore& store, const CddbSite& site);

} // namespace orbica::drives
