// The Ogg Vorbis reader on files made by oggenc and vorbiscomment, checked
// against ffprobe.
#include "AudioFixtures.h"

#include <gtest/gtest.h>

#include "OrbicaMedia/audio/COggVorbisReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace audio_test;

namespace {

// The encoded files are made once for the suite and the tests only read them, so their order does
// not matter. A missing tool leaves s_ready false and s_dir null, and SetUp then skips each test
// before its body can reach Load or Probe, which both use s_dir unchecked.
class OggVorbisTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_ready = HaveTool("ffmpeg") && HaveTool("oggenc") && HaveTool("vorbiscomment");
        if (!s_ready)
            return;
        s_dir = new TempDir;
        // Noise over a tone, so the bit rate is a real one; long enough for
        // the headers to weigh little in the file's bit rate.
        for (int channels : {2, 6, 8}) {
            const std::string wav = s_dir->file("in" + std::to_string(channels) + ".wav");
            // Only the stereo file is long: its length is compared as "00:" plus two digits, so it
            // has to last between 10 and 59 seconds.
            const std::string seconds = channels == 2 ? "30" : "2";
            RunQuiet("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=" + seconds +
                     "' -f lavfi -i 'anoisesrc=duration=" + seconds + ":amplitude=0.1' -filter_complex amix=inputs=2 -ac " +
                     std::to_string(channels) + " -ar 44100 " + wav);
        }
        // The bytes E2 9C 93 are one UTF-8 character outside Latin-1, so a wrong conversion shows
        // in the title. The file carries both a comment and a later DESCRIPTION, to show which of
        // the two is taken.
        RunQuiet("oggenc -Q -q 4 -t 'Title \xE2\x9C\x93' -a Artist -l Album -G Jazz -d 2003-12-18 -c comment=remark "
            "-c DESCRIPTION=other -c TRACKNUMBER=4 -c LYRICS=words -o " + s_dir->file("tagged.ogg") + " " + s_dir->file("in2.wav"));
        RunQuiet("oggenc -Q -q 1 -N 3/12 -o " + s_dir->file("six.ogg") + " " + s_dir->file("in6.wav"));
        RunQuiet("oggenc -Q -q 1 -o " + s_dir->file("eight.ogg") + " " + s_dir->file("in8.wav"));
        // Two titles in one comment header; a date without digits.
        RunQuiet("cp " + s_dir->file("six.ogg") + " " + s_dir->file("retagged.ogg"));
        // -w replaces the comments copied from six.ogg instead of adding to them.
        RunQuiet("vorbiscomment -w -t TITLE=a -t Title=b -t DATE=unknown -t 'NOEQUALSIGN' -t DESCRIPTION=about " + s_dir->file("retagged.ogg"));
    }
    // Runs even when the tests were skipped; s_dir is then null and delete does nothing.
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (!s_ready)
            GTEST_SKIP() << "ffmpeg, oggenc or vorbiscomment missing";
    }

    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a failed load the caller goes on with whatever info holds.
    static CGeneralTagsInfo Load(const std::string& name)
    {
        CGeneralTagsInfo info;
        EXPECT_EQ(info.loadInfo(s_dir->file(name).c_str(), CGeneralTagsInfo::TYPE_OGG), 1) << name;
        return info;
    }
    // The output options drop keys and section wrappers, so the result is the bare value that
    // callers compare as text or hand to std::stod.
    static std::string Probe(const std::string& name, const std::string& entries)
    {
        return Capture("ffprobe -v error -select_streams a:0 -show_entries " + entries +
                       " -of default=noprint_wrappers=1:nokey=1 " + s_dir->file(name));
    }

    static inline bool s_ready = false;
    static inline TempDir* s_dir = nullptr;
};

TEST_F(OggVorbisTest, StreamValuesAgreeWithFfprobe)
{
    CGeneralTagsInfo info = Load("tagged.ogg");
    EXPECT_EQ(info.format, "Vorbis encoder 0");
    EXPECT_EQ(info.channels, "stereo");
    EXPECT_EQ(std::to_string(info.sampleRate), Probe("tagged.ogg", "stream=sample_rate"));
    EXPECT_EQ(Probe("tagged.ogg", "stream=channels"), "2");
    // The cast drops the fraction, so a duration of 30.02 becomes 30 and the expected text is
    // "00:30".
    const int seconds = static_cast<int>(std::stod(Probe("tagged.ogg", "format=duration")));
    EXPECT_EQ(info.length, "00:" + std::to_string(seconds));
    // The size is that of the whole file, headers included, not of the audio packets alone.
    EXPECT_EQ(info.audioSize, static_cast<int32_t>(std::filesystem::file_size(s_dir->file("tagged.ogg"))));

    // ffprobe's format bit rate is the file's bits over its duration, and
    // so is ours, on long and short (2 s) files alike.
    for (const char* name : {"tagged.ogg", "six.ogg", "eight.ogg"}) {
        SCOPED_TRACE(name);
        // ffprobe reports bits per second and the reader kilobits, hence the division.
        const double peer = std::stod(Probe(name, "format=bit_rate")) / 1000;
        double ours = 0;
        const CGeneralTagsInfo stream = Load(name);
        // Fatal on failure, since the comparison below means nothing without a parsed number.
        ASSERT_EQ(std::sscanf(stream.bitrate.c_str(), "%lf kbps", &ours), 1) << stream.bitrate.str();
        // Half a percent leaves room for the rounding to one decimal: at 120 kbps the two may
        // differ by 0.6.
        EXPECT_NEAR(ours, peer, peer * 0.005);
    }
    EXPECT_NE(info.bitrate.str().find('.'), std::string::npos); // "%.1f kbps"
}

TEST_F(OggVorbisTest, CommentsAreUtf8AndTheTrackNumberIsRead)
{
    CGeneralTagsInfo info = Load("tagged.ogg");
    EXPECT_EQ(info.title, "Title \xE2\x9C\x93");
    EXPECT_EQ(info.artist, "Artist");
    EXPECT_EQ(info.album, "Album");
    EXPECT_EQ(info.genre, "Jazz");
    // COMMENT is kept although DESCRIPTION=other follows it in the file.
    EXPECT_EQ(info.comment, "remark");
    EXPECT_EQ(info.lyrics, "words");
    // The year is taken from the front of the full date 2003-12-18.
    EXPECT_EQ(info.year, 2003);
    EXPECT_EQ(info.track, 4);
    EXPECT_EQ(Load("six.ogg").track, 3); // "3/12"
    EXPECT_NE(info.vendor.str().find("Xiph.Org"), std::string::npos);
}

TEST_F(OggVorbisTest, ChannelTextsAndLaterCommentsWin)
{
    EXPECT_EQ(Load("six.ogg").channels, "5,1 surround");
    // Eight channels have no text, yet the file still loads, as Load itself checks.
    EXPECT_EQ(Load("eight.ogg").channels, "");
    CGeneralTagsInfo retagged = Load("retagged.ogg");
    // TITLE=a and Title=b count as the same key whatever their case, and the later one stays.
    EXPECT_EQ(retagged.title, "b");
    EXPECT_EQ(retagged.comment, "about"); // DESCRIPTION without COMMENT
    // DATE=unknown gives year 0 and does not fail the load.
    EXPECT_EQ(retagged.year, 0);
}

TEST_F(OggVorbisTest, DamagedFilesAreRefused)
{
    std::ifstream in(s_dir->file("tagged.ogg"), std::ios::binary);
    const Bytes whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CGeneralTagsInfo info;
    // The first Ogg page takes 58 bytes (27 + 1 + 30), so 100 bytes hold the identification header
    // but break off in the page after it.
    EXPECT_EQ(LoadBytes(whole.substr(0, 100), CGeneralTagsInfo::TYPE_OGG, info), 0);
    // Only the capture pattern is right: the zeros after it describe a page without segments, so
    // no header is ever found.
    EXPECT_EQ(LoadBytes("OggS" + Bytes(200, '\0'), CGeneralTagsInfo::TYPE_OGG, info), 0);
    // Headers whole but the audio cut short: still read, with what is there.
    EXPECT_EQ(LoadBytes(whole.substr(0, whole.size() / 2), CGeneralTagsInfo::TYPE_OGG, info), 1);
    EXPECT_EQ(info.title, "Title \xE2\x9C\x93");
}

// Serves the bytes and throws at a read that reaches past limit.
class ThrowingSource final : public orbica::media::AudioSource {
public:
    ThrowingSource(const Bytes& bytes, uint64_t limit) : m_bytes(bytes), m_limit(limit) {}
    uint64_t size() const override { return m_bytes.size(); }
    size_t readAt(uint64_t offset, void* buffer, size_t count) override
    {
        if (offset >= m_bytes.size())
            return 0;
        count = std::min<size_t>(count, m_bytes.size() - offset);
        // Checked after count was cut to the data that is left, so a read that merely asks beyond
        // the end does not throw. A read ending exactly at limit is served; with limit 0 the first
        // byte asked for already throws.
        if (offset + count > m_limit)
            throw std::runtime_error("the source failed");
        std::memcpy(buffer, m_bytes.data() + offset, count);
        return count;
    }

private:
    // A reference, so the bytes must outlive the source.
    const Bytes& m_bytes;
    uint64_t m_limit;
};

TEST_F(OggVorbisTest, ASourceThatThrowsIsAFailedReadInsideTheLibrary)
{
    std::ifstream in(s_dir->file("tagged.ogg"), std::ios::binary);
    const Bytes whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Limit 0 fails the first read of data; half the file lets the headers through and fails
    // later. The second result is left open, and only the absence of an exception is required
    // there.
    for (uint64_t limit : {uint64_t(0), uint64_t(whole.size() / 2)}) {
        ThrowingSource source(whole, limit);
        orbica::media::COggVorbisReader reader;
        // A value that load is not expected to return, so an exception also fails the check for 0
        // below.
        int loaded = -1;
        EXPECT_NO_THROW(loaded = reader.load(source)) << "limit " << limit;
        if (limit == 0) {
            EXPECT_EQ(loaded, 0);
        }
    }
}

} // namespace
