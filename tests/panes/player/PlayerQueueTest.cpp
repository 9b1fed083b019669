// The player pane's queue on a fake player: list order and sorting, the
// end of a track (next, repeat, the end of the order), the shuffle switch
// that waits for the next stop, seeded shuffle orders, reports mapped to
// rows by file, and the ASX text of a playlist.
#include "panes/player/AsxPlaylist.h"
#include "panes/player/PlayerQueue.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace orbica::panes;

namespace {

// Keeps the last source, the state and a list of the paths that were started, so a test can tell a
// track that was only loaded from one that was played. It sends no reports by itself: a test hands
// them to the queue through OnPlayStateChange or OnMediaStarted, in place of a player's events.
class FakeBackend : public IMediaBackend {
public:
    void SetSource(const std::string& path) override
    {
        // A load leaves Ready even when the fake was Playing, so a change of source with no Play
        // after it shows as not playing.
        source = path;
        state = PlayState::Ready;
    }
    void Play() override
    {
        state = PlayState::Playing;
        // Each start is recorded with the source loaded at that moment, so playing the same file
        // again adds an equal entry instead of being lost.
        played.push_back(source);
    }
    void Stop() override { state = PlayState::Stopped; }
    PlayState State() const override { return state; }

    std::string source;
    PlayState state = PlayState::Stopped;
    std::vector<std::string> played;
};

// The index belongs to the track and stays with it when sorting moves it to another row;
// RowOfTrackIndex maps it back to the row.
PlayerTrack Track(const std::string& name, int number, const std::string& title, int index)
{
    PlayerTrack track;
    track.fileName = name;
    track.trackNumber = number;
    track.title = title;
    track.index = index;
    return track;
}

class PlayerQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folders, which TearDown deletes whole.
        m_folder = std::filesystem::temp_directory_path() /
                   ("orbica-player-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        // The files have to exist, because the queue checks the disk: a track of a folder that is
        // not there has no filePresent and does not play.
        for (const char* name : {"a.ogg", "b.ogg", "c.ogg", "d.ogg", "e.ogg"})
            std::ofstream(m_folder / name) << "x";
        m_queue.SetBackend(&m_backend);
        // A fixed seed gives the shuffle tests the same orders on each run.
        m_queue.SetSeed(7);
        m_queue.currentRowChanged = [this](int row) { m_rowsShown.push_back(row); };
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Fills the queue with the first count files, sorted by number upwards, so that row, index and
    // file run in step: after Load(3), rows 0, 1 and 2 are a.ogg, b.ogg and c.ogg with the numbers
    // 1 to 3. The row numbers in the tests rest on this.
    void Load(int count = 5)
    {
        std::vector<PlayerTrack> tracks;
        const char* names[] = {"a.ogg", "b.ogg", "c.ogg", "d.ogg", "e.ogg"};
        for (int i = 0; i < count; ++i)
            tracks.push_back(Track(names[i], i + 1, std::string(1, static_cast<char>('A' + i)), i));
        // Refill builds its rows from the tracks set here, so this call comes first.
        m_queue.SetTracks(std::move(tracks), m_folder.string());
        m_queue.Refill(PlayerQueue::COLUMN_NUMBER, true);
    }
    std::string Path(const char* name) const { return (m_folder / name).string(); }

    std::filesystem::path m_folder;
    // Declared before the queue, so it is destroyed after it, and the pointer handed over in SetUp
    // stays valid for the queue's whole life.
    FakeBackend m_backend;
    PlayerQueue m_queue;
    std::vector<int> m_rowsShown;
};

TEST_F(PlayerQueueTest, RefillSortsAndMakesTheFirstItemCurrentStopped)
{
    // Each sort key gives its own order: the numbers 3, 2, -1 downwards give c, b, a, while the
    // titles "", "Alpha", "zeta" give b, c, a. Sorting by the wrong column therefore cannot pass.
    std::vector<PlayerTrack> tracks = {Track("b.ogg", 2, "", 0), Track("a.ogg", -1, "zeta", 1),
                                       Track("c.ogg", 3, "Alpha", 2)};
    m_queue.SetTracks(tracks, m_folder.string());
    m_queue.Refill(PlayerQueue::COLUMN_NUMBER, false); // descending: the third record first
    EXPECT_EQ(m_queue.PlaylistPaths(false), (std::vector<std::string>{Path("c.ogg"), Path("b.ogg"), Path("a.ogg")}));
    EXPECT_EQ(m_queue.currentRow(), 0);
    // The first row is loaded but not started: the source is set while the list of played files
    // stays empty.
    EXPECT_EQ(m_backend.source, Path("c.ogg"));
    EXPECT_TRUE(m_backend.played.empty());

    m_queue.Refill(PlayerQueue::COLUMN_TITLE, true); // by title, empty titles first, case aside
    EXPECT_EQ(m_queue.TrackAtRow(0).fileName, "b.ogg");
    // The file name stands in only for display. The sort uses the empty title; by the shown text
    // "b.ogg" the track would come second, between "Alpha" and "zeta".
    EXPECT_EQ(TrackDisplayTitle(m_queue.TrackAtRow(0)), "b.ogg");
    EXPECT_EQ(m_queue.TrackAtRow(1).fileName, "c.ogg");
    EXPECT_EQ(m_queue.TrackAtRow(2).fileName, "a.ogg");
    // Index 1 is a.ogg, whose title "zeta" now puts it in row 2.
    EXPECT_EQ(m_queue.RowOfTrackIndex(1), 2);
    EXPECT_TRUE(m_queue.TrackAtRow(2).filePresent);
}

TEST_F(PlayerQueueTest, AnEndedTrackGoesOnUntilTheEndOfTheOrder)
{
    Load(3);
    m_queue.PlayRow(1);
    EXPECT_EQ(m_backend.played, std::vector<std::string>{Path("b.ogg")});
    m_queue.OnPlayStateChange(PlayState::MediaEnded);
    EXPECT_EQ(m_backend.played.back(), Path("c.ogg"));
    EXPECT_EQ(m_queue.selectedRow(), 2);
    // There is no row after 2, so the queue goes back to row 0 and loads a.ogg without playing it.
    // The list of starts stays at b.ogg and c.ogg.
    m_queue.OnPlayStateChange(PlayState::MediaEnded); // the last one ended
    EXPECT_EQ(m_backend.played.size(), 2u);
    EXPECT_EQ(m_backend.source, Path("a.ogg"));
    EXPECT_NE(m_backend.state, PlayState::Playing);
    EXPECT_EQ(m_queue.currentRow(), 0);
}

TEST_F(PlayerQueueTest, RepeatPlaysTheEndedTrackAgain)
{
    Load(3);
    m_queue.SetRepeat(true);
    // Row 2 is the last one, where an ended track would otherwise finish the order. The three
    // expected starts are this call and one for each of the two ended reports.
    m_queue.PlayRow(2);
    m_queue.OnPlayStateChange(PlayState::MediaEnded);
    m_queue.OnPlayStateChange(PlayState::MediaEnded);
    EXPECT_EQ(m_backend.played, (std::vector<std::string>{Path("c.ogg"), Path("c.ogg"), Path("c.ogg")}));
}

TEST_F(PlayerQueueTest, ShuffleTurnedOnWhilePlayingWaitsForTheEndOfTheTrack)
{
    Load();
    m_queue.PlayRow(1);
    m_queue.SetShuffle(true);
    EXPECT_TRUE(m_queue.pendingSwitch());
    EXPECT_EQ(m_backend.source, Path("b.ogg"));
    // A copy taken while the switch is still pending: the shuffled order is already drawn, though
    // the list order is still in use, and the checks below compare the playback with it.
    const std::vector<int> order = m_queue.shuffleOrder();
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], 1); // the shuffled order begins with the selected row
    m_queue.OnPlayStateChange(PlayState::MediaEnded);
    EXPECT_FALSE(m_queue.pendingSwitch());
    // The shuffled order plays on with the track after the one that ended.
    EXPECT_EQ(m_backend.played.back(), m_queue.PathOfRow(order[1]));
    // The current index is a position in the order being played, not a row: position 1 holds the
    // row order[1].
    EXPECT_EQ(m_queue.currentIndex(), 1);
    m_queue.OnPlayStateChange(PlayState::MediaEnded);
    EXPECT_EQ(m_backend.played.back(), m_queue.PathOfRow(order[2]));
}

TEST_F(PlayerQueueTest, ShuffleOnAndOffBeforeTheEndKeepsTheListOrder)
{
    Load();
    m_queue.PlayRow(1);
    m_queue.SetShuffle(true);
    m_queue.SetShuffle(false);
    EXPECT_FALSE(m_queue.pendingSwitch());
    // With the switch taken back, row 1 is followed by row 2 of the list.
    m_queue.OnPlayStateChange(PlayState::MediaEnded);
    EXPECT_EQ(m_backend.played.back(), Path("c.ogg"));
}

TEST_F(PlayerQueueTest, AStopWithASwitchPendingLoadsTheOtherOrderWithoutPlaying)
{
    Load();
    m_queue.PlayRow(3);
    m_queue.SetShuffle(true);
    // The fake only changes its state; the queue learns of the stop from the report on the next
    // line.
    m_backend.Stop();
    m_queue.OnPlayStateChange(PlayState::Stopped);
    EXPECT_FALSE(m_queue.pendingSwitch());
    // The only start is the one made by PlayRow.
    EXPECT_EQ(m_backend.played.size(), 1u);
    EXPECT_NE(m_backend.state, PlayState::Playing);
    EXPECT_EQ(m_queue.PlaylistRows(), m_queue.shuffleOrder());
}

TEST_F(PlayerQueueTest, TheShuffleOrderFollowsTheSeed)
{
    std::vector<std::vector<int>> orders;
    for (uint32_t seed : {11u, 11u, 12u}) {
        m_queue.SetSeed(seed);
        // From the second round on, shuffle is still on from the round before. Turning it off lets
        // each round go through the same steps after its seed is set.
        m_queue.SetShuffle(false);
        Load();
        m_queue.SetShuffle(true);
        orders.push_back(m_queue.shuffleOrder());
        std::vector<int> sorted = orders.back();
        std::sort(sorted.begin(), sorted.end());
        // Sorted, the order must give each row exactly once.
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4}));
    }
    EXPECT_EQ(orders[0], orders[1]);
    // This holds for the seeds 11 and 12, not for any two seeds: with row 0 fixed in front, five
    // rows have only 24 orders, so another pair may agree.
    EXPECT_NE(orders[0], orders[2]);
    // Standing still, the order starts at once with the selected row.
    EXPECT_EQ(m_queue.PlaylistRows(), orders[2]);
    EXPECT_EQ(m_queue.currentRow(), 0);
}

TEST_F(PlayerQueueTest, ReportsFindTheirRowByFile)
{
    Load();
    // Drops the rows reported during Load, so that the list holds only the answer to the next
    // report.
    m_rowsShown.clear();
    m_queue.OnMediaStarted(Path("d.ogg"));
    EXPECT_EQ(m_rowsShown, std::vector<int>{3});
    EXPECT_EQ(m_queue.currentRow(), 3);
    // The rows change while a track plays: its late report finds the row
    // that holds its file now, and a file that left the list finds none.
    m_queue.Refill(PlayerQueue::COLUMN_NUMBER, false);
    m_rowsShown.clear();
    m_queue.OnMediaStarted(Path("d.ogg"));
    // Downwards the rows are e, d, c, b, a, so d.ogg has moved from row 3 to row 1.
    EXPECT_EQ(m_rowsShown, std::vector<int>{1});
    Load(2);
    m_rowsShown.clear();
    m_queue.OnMediaStarted(Path("d.ogg"));
    // Only a.ogg and b.ogg are left. The owner is told -1, so it can clear its mark instead of
    // keeping the old row.
    EXPECT_EQ(m_rowsShown, std::vector<int>{-1});
    EXPECT_EQ(m_queue.currentRow(), -1);
}

TEST_F(PlayerQueueTest, AFolderThatIsNotOnDiskPlaysNothing)
{
    // The folder "gone" is not created. The tracks are still listed as rows, but both play orders
    // stay empty and PlayRow starts nothing.
    m_queue.SetTracks({Track("a.ogg", 1, "", 0), Track("b.ogg", 2, "", 1)}, (m_folder / "gone").string());
    m_queue.Refill(PlayerQueue::COLUMN_NUMBER, true);
    EXPECT_FALSE(m_queue.folderPresent());
    EXPECT_EQ(m_queue.RowCount(), 2);
    EXPECT_TRUE(m_queue.PlaylistPaths(false).empty());
    m_queue.SetShuffle(true);
    EXPECT_TRUE(m_queue.shuffleOrder().empty());
    m_queue.PlayRow(0);
    EXPECT_TRUE(m_backend.played.empty());
    EXPECT_FALSE(m_queue.TrackAtRow(0).filePresent);
}

TEST_F(PlayerQueueTest, PlaylistFilesAreWrittenForBothOrders)
{
    const std::string list = (m_folder / "list.asx").string();
    const std::string shuffled = (m_folder / "shuffled.asx").string();
    m_queue.SetPlaylistFiles(list, shuffled);
    Load(2);
    m_queue.SetShuffle(true);
    // A file that is not there reads as an empty string, which fails the comparison because the
    // expected text has at least its header.
    const auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The list file keeps the list order while shuffle is on.
    EXPECT_EQ(read(list), AsxPlaylistText({Path("a.ogg"), Path("b.ogg")}));
    EXPECT_EQ(read(shuffled), AsxPlaylistText(m_queue.PlaylistPaths(true)));
}

TEST(AsxPlaylistTest, PathsBecomeEscapedFileUrls)
{
    // Two escapes are combined. Characters with a meaning in a URL, such as the space, #, ? and %,
    // become percent codes, while &, <, > and quotes become XML entities. The é is valid UTF-8 and
    // stays; the bytes FF and FE cannot occur in UTF-8 and are written as %FF%FE.
    const std::string text = AsxPlaylistText({"/music/Rock & Roll/<live> \"1\".ogg", "/musique/été#2?.mp3",
                                              std::string("/bad/\xff\xfe.wav"), "/it's 100%.ogg"});
    EXPECT_EQ(text, "<ASX version = \"3.0\">\n"
                    "<TITLE>Orbica+ Playlist</TITLE>\n"
                    "<ENTRY>\n<Ref href = \"file:///music/Rock%20&amp;%20Roll/&lt;live&gt;%20&quot;1&quot;.ogg\"/>\n"
                    "</Entry>\n"
                    "<ENTRY>\n<Ref href = \"file:///musique/été%232%3F.mp3\"/>\n</Entry>\n"
                    "<ENTRY>\n<Ref href = \"file:///bad/%FF%FE.wav\"/>\n</Entry>\n"
                    "<ENTRY>\n<Ref href = \"file:///it&apos;s%20100%25.ogg\"/>\n</Entry>\n"
                    "</ASX>\n");
}

TEST(PlayerTrackTest, FileElementsWithAudioDetailsAreTracks)
{
    pugi::xml_document doc;
    // The second element has only an empty n, and the third has a title but neither m nor n, which
    // is what keeps it from being a track.
    ASSERT_TRUE(doc.load_string("<a1 xmlns=\"urn:CDs\">"
                                "<b><c>a.mp3</c><m>MPEG 1 Layer 3</m><p>44100</p><w>1999</w><a8>7</a8>"
                                "<r>Song</r><b0>LAME</b0></b>"
                                "<b><c>b.ogg</c><n></n><w>x</w><a8></a8></b>"
                                "<b><c>c.txt</c><r>not a track</r></b></a1>"));
    pugi::xml_node file = doc.first_child().first_child();
    // The same object is read into twice, so the second read must reset what the first one left:
    // the year goes from 1999 to 0 and the number from 7 to -1.
    PlayerTrack track;
    ASSERT_TRUE(ReadPlayerTrack(file, "a.mp3", 4096, 0, &track));
    EXPECT_EQ(track.format, "MPEG 1 Layer 3");
    EXPECT_EQ(track.sampleRate, 44100);
    EXPECT_EQ(track.year, 1999);
    EXPECT_EQ(track.trackNumber, 7);
    EXPECT_EQ(track.title, "Song");
    EXPECT_EQ(track.vendor, "LAME");
    EXPECT_EQ(track.size, 4096);
    file = file.next_sibling();
    ASSERT_TRUE(ReadPlayerTrack(file, "b.ogg", 1, 1, &track)); // an empty mode still makes a track
    EXPECT_EQ(track.year, 0);
    EXPECT_EQ(track.trackNumber, -1);
    EXPECT_EQ(track.index, 1);
    EXPECT_FALSE(ReadPlayerTrack(file.next_sibling(), "c.txt", 1, 2, &track));
    EXPECT_TRUE(HasAudioDetails(file));
    EXPECT_FALSE(HasAudioDetails(file.next_sibling()));
}

} // namespace
