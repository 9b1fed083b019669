// The add-CD/DVD dialog's watch of the CDDB server typed: on line or off
// line, the sites it offers, the site chosen.
#include "enrol/ui/CEnrollCDDialog.h"

#include "catalogue/settings/CSettingsStore.h"
#include "drives/cddb/CddbSiteChoice.h"
#include "ui/InterfaceText.h"
#include "ui/controls/ControlSettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace orbica::enrol::ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

} // namespace

void CEnrollCDDialog::StartOnlineCheck()
{
    m_onlineCheck.reset(); // at once: its lookup or request under way gives way
    m_checkedServer = S(m_cddbServer->text().trimmed());
    m_cddbAnswerTaken = false;
    ShowCddbState(false, {});
    if (m_checkedServer.empty()) {
        m_cddbState->clear(); // no lookup, nothing to watch
        return;
    }
    m_cddbState->setText(shell::InterfaceText(9747, "checking..."));
    drives::CddbClientSettings server;
    server.server = m_checkedServer;
    server.timeoutMs = 10000;
    m_onlineCheck = std::make_unique<drives::CddbOnlineCheck>(
        server,
        [this](bool online, std::vector<drives::CddbSite> sites) {
            // Queued with the dialog as context: dropped if it is gone.
            QMetaObject::invokeMethod(
                this, [this, online, sites = std::move(sites)]() { ShowCddbState(online, sites); },
                Qt::QueuedConnection);
        },
        drives::CddbOnlineCheck::Timing {});
    m_onlineCheck->Start();
}

void CEnrollCDDialog::ShowCddbState(bool online, const std::vector<drives::CddbSite>& sites)
{
    m_cddbOnline = online;
    m_cddbSiteList = online ? sites : std::vector<drives::CddbSite>();
    m_cddbState->setText(online ? shell::InterfaceText(9744, "on line") : shell::InterfaceText(9745, "off line"));
    m_cddbSites->clear();
    for (const drives::CddbSite& site : m_cddbSiteList)
        m_cddbSites->addItem(Q(drives::FormatSiteEntry(site)));
    CSettingsStore* settings = shell::ControlSettings();
    const drives::SiteSelection chosen =
        drives::ChooseSite(m_cddbSiteList, settings ? drives::ReadSavedSite(*settings) : std::string());
    m_cddbSites->setCurrentIndex(chosen.index);
    if (chosen.saveHost && settings && chosen.index >= 0)
        (void)drives::SaveSite(*settings, m_cddbSiteList[static_cast<size_t>(chosen.index)]);
    m_form->setRowVisible(m_cddbSites, !m_cddbSiteList.empty());
    if (online)
        emit cddbStateChanged(true);
    else if (m_onlineCheck)
        emit cddbStateChanged(false);
    if (!online || m_cddbAnswerTaken || !m_onlineCheck)
        return;
    m_cddbAnswerTaken = true;
    m_onlineCheck->FirstAnswerTaken();
    // The server can be reached now: an audio disc shown without its CDDB
    // titles is looked up (unless its texts were edited).
    if (m_previewDrive >= 0 && m_preview.HasAudio() && m_preview.textSource != TrackTextSource::Cddb &&
        !m_scanRunning && !m_previewThread.joinable() && EditedRows() == m_preview.tracks)
        StartPreview(m_previewDrive);
}

void CEnrollCDDialog::ChooseCddbSite(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_cddbSiteList.size())
        return;
    const drives::CddbSite& site = m_cddbSiteList[static_cast<size_t>(index)];
    // The site's address becomes the server of the lookups; the check goes
    // on watching the server that offered the list.
    const QString url = QStringLiteral("http://%1%2%3")
                            .arg(Q(site.host), site.port == 80 ? QString() : QStringLiteral(":%1").arg(site.port),
                                 Q(site.path.empty() ? std::string(drives::CDDB_SITE_PATH) : site.path));
    m_cddbServer->setText(url);
    if (CSettingsStore* settings = shell::ControlSettings()) {
        (void)drives::SaveSite(*settings, site);
        settings->WriteString(drives::CDDB_SITE_SECTION, CDDB_SERVER_KEY, S(url).c_str());
    }
    m_checkedServer = S(url); // chosen from the list: no new check
}

} // namespace orbica::enrol::ui
