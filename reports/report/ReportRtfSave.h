// Saving a shown report as RTF: the RTF stylesheet drives Docforge's rtfCtl
// writer through extension functions registered on that one transformation.
// Docforge is loaded by path and registered in the class table while a
// DocforgeSession lives (the report window's life, or one tool run).
#pragma once

#include "platform/com/InProcServer.h"
#include "platform/core/Error.h"

#include <string>
#include <utility>
#include <vector>

namespace orbica::report {

class DocforgeSession {
public:
    DocforgeSession() = default;
    ~DocforgeSession(); // unregisters the class and unloads the module
    DocforgeSession(const DocforgeSession&) = delete;
    DocforgeSession& operator=(const DocforgeSession&) = delete;

    // Loads libDocforge.so from programFolder and registers it.
    Error Open(const std::string& programFolder);
    bool isOpen() const { return m_registered; }

private:
    com::InProcServer m_server;
    bool m_registered = false;
};

// The message when no RTF writer is registered.
inline constexpr const char* RTF_COMPONENT_MISSING = "Required component not found.";

// Transforms reportXml (the sorted report XML) with rtfStylesheet into an
// RTF file at path. On any failure the target is left as it was and no
// half-written file remains; the error says why. parameters are the
// display stylesheet's (labels, the showCover_* choices), passed on.
Error SaveReportRtf(const std::string& reportXml, const std::string& rtfStylesheet, const std::string& baseUri,
                    const std::vector<std::pair<std::string, std::string>>& parameters, const std::string& path);

} // namespace orbica::report
