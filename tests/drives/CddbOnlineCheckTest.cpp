// The CDDB online check (with stand-ins for the name lookup and the site
// request) and the choice of site.
#include "drives/cddb/CddbOnlineCheck.h"
#include "drives/cddb/CddbSiteChoice.h"
#include "catalogue/settings/CSettingsStore.h"
#include "CddbServerFixture.h"

#include <mutex>
#include <atomic>
#include <filesystem>
#include <unistd.h>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace orbica::drives::test {
namespace {

using namespace std::chrono_literals;

// Both hosts start with "gnudb.", so one saved fragment can match either entry. The site choice
// tests depend on this order: entry 0 is what an empty saved name selects.
const std::vector<CddbSite> TWO_SITES = {{"gnudb.gnudb.org", 80, "/~cddb/cddb.cgi", "", "", "Random server"},
                                         {"gnudb.example", 8080, "/~cddb/cddb.cgi", "", "", "Mirror"}};

// Waits until condition holds or two seconds pass.
template <typename Condition> bool Eventually(Condition condition)
{
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// The check calls back from its own thread while the test body changes and reads these fields,
// hence the atomics. The callbacks capture this, so a Stand must outlive the check made from it;
// the tests declare it first, which destroys it last.
struct Stand {
    std::atomic<bool> resolves {true};
    std::atomic<bool> sitesOk {true};
    std::atomic<int> listened {0};
    std::atomic<bool> lastOnline {false};
    std::atomic<bool> emptyList {false}; // the server answers with no site

    // The first duration is the gap between passes until FirstAnswerTaken, the second the gap
    // after it.
    CddbOnlineCheck Make(CddbOnlineCheck::Timing timing = {20ms, 400ms})
    {
        return CddbOnlineCheck([this] { return resolves.load(); },
                               [this](std::vector<CddbSite>* out) {
                                   // With emptyList set, out is left alone but the request still
                                   // reports success, which is a different case from a failed
                                   // request (sitesOk false).
                                   if (sitesOk && !emptyList)
                                       *out = TWO_SITES;
                                   return sitesOk.load();
                               },
                               [this](bool online, std::vector<CddbSite>) {
                                   lastOnline = online;
                                   ++listened;
                               },
                               timing);
    }
};

TEST(CddbOnlineCheckTest, GoesOnlineWithACopyOfTheSitesAndOfflineWhenTheLookupFails)
{
    Stand stand;
    CddbOnlineCheck check = stand.Make();
    check.Start();
    ASSERT_TRUE(Eventually([&] { return check.IsOnline(); }));
    EXPECT_EQ(check.Sites(), TWO_SITES);
    EXPECT_TRUE(stand.lastOnline);
    // From here a pass comes about every 400 ms instead of every 20 ms, still well inside the two
    // seconds Eventually allows for noticing the failed lookup.
    check.FirstAnswerTaken();
    stand.resolves = false;
    ASSERT_TRUE(Eventually([&] { return !check.IsOnline(); }));
    // One call for going online and one for going offline: passes that find the state unchanged
    // are not reported.
    EXPECT_EQ(stand.listened, 2);
    check.Stop();
}

TEST(CddbOnlineCheckTest, AnEmptySiteListKeepsItOfflineAndChecksStayFastUntilTheFirstAnswer)
{
    Stand stand;
    stand.emptyList = true;
    CddbOnlineCheck check = stand.Make({20ms, 5000ms});
    check.Start();
    // Five passes at 20 ms need about 100 ms. At the 5000 ms gap they could not happen within
    // Eventually's two seconds, so this proves the short gap is in use.
    ASSERT_TRUE(Eventually([&] { return check.PassCount() >= 5; }));
    EXPECT_FALSE(check.IsOnline());
    EXPECT_EQ(stand.listened, 0);
    stand.emptyList = false;
    ASSERT_TRUE(Eventually([&] { return check.IsOnline(); }));
    // Once the answer is taken, the next check is seconds away.
    check.FirstAnswerTaken();
    std::this_thread::sleep_for(100ms);
    const int passes = check.PassCount();
    std::this_thread::sleep_for(200ms);
    // The 20 ms pace would add about ten passes in these 200 ms; one is tolerated.
    EXPECT_LE(check.PassCount(), passes + 1);
    check.Stop();
}

TEST(CddbOnlineCheckTest, APausedCheckMakesNoPassAndStopsAtOnce)
{
    Stand stand;
    CddbOnlineCheck check = stand.Make({20ms, 20ms});
    check.Pause();
    check.Start();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(check.PassCount(), 0);
    check.Resume();
    ASSERT_TRUE(Eventually([&] { return check.PassCount() > 0; }));
    check.Pause();
    const auto start = std::chrono::steady_clock::now();
    check.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // Stop leaves the state offline, even though the stand's lookup and site list would have let a
    // pass go online.
    EXPECT_FALSE(check.IsOnline());
}

// The check as the add-CD/DVD dialog runs it: against a server on the
// loopback, whose site list comes back; and a server that stalls its answer
// never holds Stop.
TEST(CddbOnlineCheckTest, ALocalServerIsReachedAndAStallingOneNeverHoldsTheStop)
{
    CddbServerFixture server([](const std::string& request) {
        if (request.find("sites") == std::string::npos)
            return CannedAnswer {CddbServerFixture::HttpAnswer("500 Unrecognized command\r\n")};
        return CannedAnswer {CddbServerFixture::HttpAnswer(
            "210 OK, site list follows\r\n127.0.0.1 http 8880 /~cddb/cddb.cgi N000.00 W000.00 Loopback site\r\n.\r\n")};
    });
    CddbClientSettings settings;
    settings.server = server.url();
    // Longer than the 10 s limit on Stop below, so the stalled part cannot pass merely because the
    // request timed out.
    settings.timeoutMs = 20000;
    std::mutex mutex;
    std::vector<CddbSite> heard;
    std::atomic<bool> online {false};
    CddbOnlineCheck check(settings,
                          [&](bool isOnline, std::vector<CddbSite> sites) {
                              std::lock_guard lock(mutex);
                              heard = std::move(sites);
                              // Set after heard and under the same lock: once the test sees online
                              // and takes the mutex, the list is complete.
                              online = isOnline;
                          },
                          {20ms, 400ms});
    check.Start();
    for (int i = 0; i < 1000 && !online; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(online.load());
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].port, 8880);
        EXPECT_EQ(heard[0].description, "Loopback site");
    }
    check.Stop();

    // The 60 s delay outlasts both the client's timeout and the test's limit. The fixture's
    // destructor cuts it short through its stop flag.
    CddbServerFixture stalling([](const std::string&) {
        return CannedAnswer {CddbServerFixture::HttpAnswer("210 OK, site list follows\r\n.\r\n"), 60000};
    });
    settings.server = stalling.url();
    CddbOnlineCheck stalled(settings, [](bool, std::vector<CddbSite>) {}, {20ms, 400ms});
    stalled.Start();
    // The fixture logs a request before it starts the delay, so a non-empty log means Stop will
    // meet a request still waiting for its answer.
    for (int i = 0; i < 1000 && stalling.requests().empty(); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(stalling.requests().empty());
    const auto started = std::chrono::steady_clock::now();
    stalled.Stop(); // the site request under way is given up
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_FALSE(stalled.IsOnline());
}

// A check against an address that is no http URL never goes online.
TEST(CddbOnlineCheckTest, AServerThatIsNoAddressStaysOffline)
{
    CddbClientSettings settings;
    settings.server = "not an address";
    std::atomic<int> heard {0};
    CddbOnlineCheck check(settings, [&](bool, std::vector<CddbSite>) { ++heard; }, {10ms, 10ms});
    check.Start();
    EXPECT_TRUE(Eventually([&] { return check.PassCount() >= 3; }));
    check.Stop();
    EXPECT_EQ(heard.load(), 0);
    EXPECT_FALSE(check.IsOnline());
}

TEST(CddbSiteChoiceTest, SavedSiteSelectsItsEntry)
{
    // Part of a host name is enough to match, and the search goes from entry 1 round to entry 0.
    // "GNUDB.GNUDB.ORG" fails at entry 1 and is found at 0; "gnudb." is already satisfied at 1.
    struct Case {
        const char* saved;
        int index;
        bool save;
    };
    const std::vector<Case> cases = {
        {"", 0, true},                    // nothing saved: entry 0, saved
        {"gnudb.example", 1, false},      // the second entry, not rewritten
        {"GNUDB.GNUDB.ORG", 0, true},     // case does not matter
        {"gnudb.", 1, false},             // both match: the search starts at entry 1
        {"old.example.org", -1, false},   // no longer offered: nothing selected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        const SiteSelection selection = ChooseSite(TWO_SITES, c.saved);
        EXPECT_EQ(selection.index, c.index);
        EXPECT_EQ(selection.saveHost, c.save);
    }
    EXPECT_EQ(FormatSiteEntry(TWO_SITES[1]), "gnudb.example, 8080, Mirror");
    EXPECT_EQ(ChooseSite({}, "").index, -1);
}

TEST(CddbSiteChoiceTest, ALookupGetsTheSelectedSiteOnlyWhenThereIsAChoice)
{
    CddbSite target {"default", 80, "/", "", "", "kit default"};
    // A list of one leaves target alone even though index 0 is valid; so does index -1 in the next
    // call. A selected entry out of several replaces the default.
    SiteForLookup({TWO_SITES[0]}, 0, &target);
    EXPECT_EQ(target.host, "default");
    SiteForLookup(TWO_SITES, -1, &target);
    EXPECT_EQ(target.host, "default");
    SiteForLookup(TWO_SITES, 1, &target);
    EXPECT_EQ(target, TWO_SITES[1]);
}

TEST(CddbSiteChoiceTest, TheChoiceLivesInFreeDBSelectedSiteName)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("orbica-cddb-site-" + std::to_string(::getpid()) + ".cfg")).string();
    {
        CSettingsStore store(path, "tester");
        ASSERT_TRUE(store.Open());
        EXPECT_EQ(ReadSavedSite(store), "");
        const SiteSelection first = ChooseSite(TWO_SITES, ReadSavedSite(store));
        ASSERT_TRUE(first.saveHost);
        ASSERT_TRUE(SaveSite(store, TWO_SITES[static_cast<size_t>(first.index)]));
        store.Close();
    }
    CSettingsStore reopened(path, "tester");
    ASSERT_TRUE(reopened.Open());
    // Reads section and key directly instead of through ReadSavedSite, so a changed storage name
    // shows up even if reader and writer change together.
    EXPECT_EQ(reopened.ReadString("FreeDBSelected", "site_name"), "gnudb.gnudb.org");
    EXPECT_EQ(ChooseSite(TWO_SITES, ReadSavedSite(reopened)).index, 0);
    std::filesystem::remove(path);
}

} // namespace
} // namespace orbica::drives::test
