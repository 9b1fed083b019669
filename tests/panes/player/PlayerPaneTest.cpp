// The media-player pane with its real player: a short WAV made by sox plays
// to its end and the next track follows, the media page shows a track's
// tags as text, and a screenshot of the pane is saved for people to look
// at. Sound goes to whatever output the machine has; where none can be
// made (no device, no null sink) the playing test says so and skips.
#include "panes/player/QtMediaBackend.h"
#include "panes/player/UIPlayerView.h"

#include "ui/controls/CHtmlCtrl.h"
#include "../../ui/controls/PageScript.h"

#include <QAudioDevice>
#include <QDir>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace orbica::panes;

namespace {

// Builds a track as the library would describe it, without looking at any file. In both tests
// index is the track's place in the list given to ShowTracks. The duration text stays "0:00"
// whatever the real length.
PlayerTrack Track(const QString& name, int number, const QString& title, int index)
{
    PlayerTrack track;
    track.fileName = name.toStdString();
    track.trackNumber = number;
    track.title = title.toStdString();
    track.format = "PCM";
    track.duration = "0:00";
    track.index = index;
    return track;
}

QVariant RunScript(orbica::shell::CHtmlCtrl* control, const QString& code)
{
    return orbica::test::RunPageScript(control->page(), code);
}

} // namespace

// Both tests use the same view, and the second replaces the track list left by the first.
class PlayerPaneTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QWidget m_host;
    UIPlayerView* m_view = nullptr;

    // Has sox make a mono sine tone without an input file (-n), at 8000 samples a second, and
    // waits for it to finish. QProcess::execute returns a negative number when the program cannot
    // start or crashes, so that counts as failure just like an exit code other than 0.
    bool MakeWav(const QString& name, const QString& seconds)
    {
        return QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"),
                                                          QStringLiteral("8000"), QStringLiteral("-c"),
                                                          QStringLiteral("1"), m_dir.filePath(name),
                                                          QStringLiteral("synth"), seconds, QStringLiteral("sine"),
                                                          QStringLiteral("440")}) == 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_host.resize(760, 320);
        m_view = new UIPlayerView(&m_host);
        m_view->SetRect(QRect(0, 0, 760, 320));
        m_view->Show(true);
        m_host.show();
    }

    void theMediaPageShowsTagsAsText()
    {
        PlayerTrack track = Track("song.ogg", 3, "<b>Bold</b> & \"quoted\"", 0);
        track.artist = "Artist";
        track.year = 1999;
        track.sampleRate = 44100;
        track.size = 4096;
        // The folder does not exist. The tracks are listed all the same, since their details come
        // from the library, but they cannot be played.
        m_view->ShowTracks({track, Track("other.ogg", 1, "", 1)}, m_dir.path() + "/missing");
        QCOMPARE(m_view->trackList()->topLevelItemCount(), 2);
        QVERIFY(!m_view->playButton()->isEnabled()); // the folder is not at hand
        // Sorted by number; a track without a title shows its file name.
        QCOMPARE(m_view->trackList()->topLevelItem(0)->text(1), QStringLiteral("other.ogg"));
        QVERIFY(m_view->SelectTrackByName("song.ogg"));
        // Scripts make sense only once the page has loaded. The title is then polled for, because
        // the selected track may reach the page a little later; after that the other fields are
        // read once.
        QVERIFY(QTest::qWaitFor([&]() { return m_view->page()->pageReady(); }, 20000));
        QTRY_COMPARE_WITH_TIMEOUT(RunScript(m_view->page(), "document.getElementById('title').textContent").toString(),
                                  QStringLiteral("<b>Bold</b> & \"quoted\""), 10000);
        // No child elements means that the b tags in the title stayed text.
        QCOMPARE(RunScript(m_view->page(), "document.getElementById('title').children.length").toInt(), 0);
        QCOMPARE(RunScript(m_view->page(), "document.getElementById('frequency').textContent").toString(),
                 QStringLiteral("44100 Hz"));
        QCOMPARE(RunScript(m_view->page(), "document.getElementById('filesize').textContent").toString(),
                 QStringLiteral("4 kB"));
        QCOMPARE(RunScript(m_view->page(), "document.getElementById('t_artist').textContent").toString(),
                 QStringLiteral("Artist"));
        // Saved under the build folder and not in m_dir, which is deleted when the test ends, so
        // the picture can still be looked at afterwards.
        const QString shots = QStringLiteral(ORBICA_BINARY_DIR "/screenshots");
        QDir().mkpath(shots);
        // Gives the window a moment to paint before it is grabbed.
        QTest::qWait(200);
        m_host.grab().save(shots + "/media-player.png");
    }

    void aShortWavPlaysToItsEndAndTheNextFollows()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
            QSKIP("sox is not installed (scripts/setup-deps.sh installs it)");
        QVERIFY(MakeWav("one.wav", "0.3"));
        QVERIFY(MakeWav("two.wav", "0.3"));
        m_view->ShowTracks({Track("one.wav", 1, "One", 0), Track("two.wav", 2, "Two", 1)}, m_dir.path());
        QVERIFY(m_view->queue().folderPresent());
        // The playlist is checked repeatedly rather than once, so it may fill after ShowTracks has
        // returned.
        QTRY_COMPARE(m_view->queue().PlaylistCount(), 2);
        QVERIFY(m_view->playButton()->isEnabled());
        QtMediaBackend* backend = m_view->backend();
        QVector<int> rows;
        // Starts as true and is combined with the state found at each start of playing, so a
        // single start with the wrong buttons leaves it false for good.
        bool pauseEnabled = true;
        const auto started = connect(backend->player(), &QMediaPlayer::playbackStateChanged, this,
                                     [&](QMediaPlayer::PlaybackState state) {
                                         // Pauses and stops are passed over, so rows gets one
                                         // number for each time playing starts.
                                         if (state != QMediaPlayer::PlayingState)
                                             return;
                                         rows << m_view->queue().currentRow();
                                         auto* pause = m_host.findChild<QToolButton*>(QStringLiteral("PauseButton"));
                                         pauseEnabled = pauseEnabled && pause && pause->isEnabled() &&
                                                        !m_view->playButton()->isEnabled();
                                     });
        QElapsedTimer clock;
        clock.start();
        m_view->queue().PlayRow(0);
        // Both tracks play to their end, then the order is back at its first item.
        const bool ended = QTest::qWaitFor(
            [&]() {
                // Before the first track starts, nothing is playing and the current row is already
                // 0, so those two conditions alone would end the wait at once; two recorded starts
                // are needed too. An error text ends it early instead of using up the 20 seconds.
                return (rows.size() >= 2 && backend->State() != PlayState::Playing && m_view->queue().currentRow() == 0) ||
                       !backend->errorText().isEmpty();
            },
            20000);
        // The lambda refers to local variables, so it must be cut off before the function can
        // return through QSKIP. It also keeps the later PlayRow(1) out of rows.
        disconnect(started);
        // Skips when the backend reports an error or when nothing ever started. If a track did
        // start but the end was not reached, the check below fails instead.
        if (!backend->errorText().isEmpty() || (!ended && rows.isEmpty()))
            QSKIP(qPrintable(QStringLiteral("no audio output could be made here: %1").arg(backend->errorText())));
        QVERIFY2(ended, qPrintable(QStringLiteral("rows played: %1").arg(rows.size())));
        // Each track started once and in order; a repeated or left-out track would show here.
        QCOMPARE(rows, QVector<int>({0, 1}));
        QVERIFY(pauseEnabled); // while playing: pause, not play
        QVERIFY(m_view->playButton()->isEnabled());

        // A folder without tracks listed while one plays: the player stops.
        m_view->queue().PlayRow(1);
        // Waits until sound is really playing; otherwise the check for stopping would pass without
        // anything having been stopped.
        QTRY_COMPARE(backend->State(), PlayState::Playing);
        m_view->ShowTracks({}, QString());
        QVERIFY(backend->State() != PlayState::Playing);
        QCOMPARE(m_view->trackList()->topLevelItemCount(), 0);
        QVERIFY(!m_view->playButton()->isEnabled());
        qInfo("played in %lld ms", clock.elapsed());
        // Both sides are null: an empty list has no item 0, and none may be left as the current
        // one.
        QCOMPARE(m_view->trackList()->currentItem(), m_view->trackList()->topLevelItem(0));
    }
};

// As the Q_OBJECT class is defined in this source file, the moc output included below is needed to
// link.
QTEST_MAIN(PlayerPaneTest)
#include "PlayerPaneTest.moc"
