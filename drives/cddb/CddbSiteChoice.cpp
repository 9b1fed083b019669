#include "drives/cddb/CddbSiteChoice.h"

#include "catalogue/settings/CSettingsStore.h"

#include <strings.h>

namespace orbica::drives {

namespace {

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

} // namespace

std::string FormatSiteEntry(const CddbSite& site)
{
    return site.host + ", " + std::to_string(site.port) + ", " + site.description;
}

SiteSelection ChooseSite(const std::vector<CddbSite>& sites, const std::string& saved)
{
    SiteSelection selection;
    if (sites.empty())
        return selection;
    if (saved.empty())
        return {0, true};
    const int count = static_cast<int>(sites.size());
    for (int step = 1; step <= count; ++step) {
        const int index = step % count;
        if (StartsWithIgnoringCase(FormatSiteEntry(sites[static_cast<size_t>(index)]), saved))
            return {index, index == 0};
    }
    return selection;
}

void SiteForLookup(const std::vector<CddbSite>& sites, int selected, CddbSite* target)
{
    if (sites.size() > 1 && selected >= 0 && static_cast<size_t>(selected) < sites.size())
        *target = sites[static_cast<size_t>(selected)];
}

std::string ReadSavedSite(const CSettingsStore& store)
{
    return store.ReadString(CDDB_SITE_SECTION, CDDB_SITE_KEY);
}

bool SaveSite(CSettingsStore& store, const CddbSite& site)
{
    return store.WriteString(CDDB_SITE_SECTION, CDDB_SITE_KEY, site.host.c_str());
}

} // namespace orbica::drives
