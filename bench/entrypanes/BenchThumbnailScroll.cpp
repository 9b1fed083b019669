// A folder of N pictures in the thumbnail pane, scrolled from top to bottom
// half a page at a time as a user drags the scroll bar: each frame (the
// scroll, the paint, and the decoded cells that arrived meanwhile) is timed
// on the user-interface thread; the longest frame is the goal (50 ms or
// less). Against it stands reading every record of the same "thu" stream
// alone, the work the pane spreads over its workers. Frames alternate with
// short pauses, as a screen refreshes.
//   bench_entrypanes_thumbnails [--pictures N] [--runs R]
#include "BenchStats.h"
#include "panes/thumbs/UIThumbnailView.h"

#include "platform/storage/MemoryStream.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace orbica;
using orbica::bench::Median;
using orbica::bench::Stats;

namespace {

constexpr double GOAL_FRAME_MS = 50.0;
constexpr int PAUSE_MS = 8;
constexpr int DISTINCT_PICTURES = 32;

std::string LengthPrefixed(const QByteArray& bytes)
{
    std::string record(4, '\0');
    for (int i = 0; i < 4; ++i)
        record[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(bytes.size()) >> (8 * i));
    return record + bytes.toStdString();
}

// A "thu" stream of count JPEG thumbnails of 64 x 48 and their pictures.
std::string MakeThumbnails(int count, std::vector<panes::PictureInfo>* pictures)
{
    std::vector<QByteArray> encoded;
    for (int i = 0; i < DISTINCT_PICTURES; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 360 / DISTINCT_PICTURES, 200, 220));
        for (int y = 0; y < 48; y += 6)
            for (int x = 0; x < 64; ++x)
                image.setPixelColor(x, y, Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 85);
        encoded.push_back(bytes);
    }
    std::string stream;
    for (int i = 0; i < count; ++i) {
        panes::PictureInfo picture;
        picture.thumbOffset = static_cast<int64_t>(stream.size());
        picture.name = "IMG_" + std::to_string(10000 + i) + ".JPG";
        picture.width = 4000;
        picture.height = 3000;
        picture.dimensions = "4000x3000x24b";
        picture.size = 3000000 + i;
        picture.row = i;
        pictures->push_back(std::move(picture));
        stream += LengthPrefixed(encoded[static_cast<size_t>(i % DISTINCT_PICTURES)]);
    }
    return stream;
}

// One scroll from top to bottom: every frame's milliseconds.
std::vector<double> ScrollOnce(const std::string& bytes, const std::vector<panes::PictureInfo>& pictures)
{
    QWidget owner;
    owner.resize(1000, 700);
    panes::UIThumbnailView pane(&owner);
    pane.SetRect(QRect(0, 0, 1000, 700));
    pane.ShowPictures(std::make_shared<storage::MemoryStream>(bytes), pictures, QString());
    pane.Show(true);
    owner.show();
    QApplication::processEvents();
    QListView* list = pane.listView();
    QScrollBar* bar = list->verticalScrollBar();
    const int step = std::max(1, bar->pageStep() / 2);
    std::vector<double> frames;
    QElapsedTimer timer;
    for (int value = 0;; value = std::min(value + step, bar->maximum())) {
        timer.start();
        bar->setValue(value);
        list->viewport()->repaint();
        QApplication::processEvents(); // the cells decoded since the last frame
        frames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (value >= bar->maximum())
            break;
        QThread::msleep(PAUSE_MS);
    }
    return frames;
}

// Reading every record of the stream alone.
double ReadAll(const std::string& bytes, const std::vector<panes::PictureInfo>& pictures, size_t* checksum)
{
    QElapsedTimer timer;
    timer.start();
    storage::MemoryStream stream(bytes);
    std::string record;
    for (const panes::PictureInfo& picture : pictures)
        if (!panes::ThumbnailPaneLogic::ReadThumbnail(stream, picture, record))
            *checksum += record.size();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int count = 5000;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pictures") == 0)
            count = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    std::vector<panes::PictureInfo> pictures;
    const std::string bytes = MakeThumbnails(count, &pictures);
    std::vector<double> allFrames, scrollSeconds, readSeconds;
    size_t checksum = 0;
    for (int run = 0; run < runs; ++run) {
        readSeconds.push_back(ReadAll(bytes, pictures, &checksum));
        const std::vector<double> frames = ScrollOnce(bytes, pictures);
        double total = 0;
        for (double frame : frames)
            total += frame;
        scrollSeconds.push_back(total / 1000);
        allFrames.insert(allFrames.end(), frames.begin(), frames.end());
    }
    std::vector<double> frameSeconds;
    for (double frame : allFrames)
        frameSeconds.push_back(frame / 1000);
    std::printf("thumbnails of %d pictures (%zu bytes of records), %d scrolls of %zu frames (checksum %zu)\n", count,
                bytes.size(), runs, allFrames.size() / static_cast<size_t>(runs), checksum);
    std::printf("  frame seconds: %s\n", Stats(frameSeconds).c_str());
    std::printf("  scroll seconds (user-interface thread, whole scroll): %s\n", Stats(scrollSeconds).c_str());
    std::printf("  stream read seconds: %s\n", Stats(readSeconds).c_str());
    std::printf("  ratio scroll / read: %.2f\n", Median(scrollSeconds) / std::max(Median(readSeconds), 1e-9));
    const double longest = *std::max_element(allFrames.begin(), allFrames.end());
    const bool held = longest <= GOAL_FRAME_MS;
    std::printf("goal thumbnail-frame: longest %.1f ms (goal <= %.0f ms) %s\n", longest, GOAL_FRAME_MS,
                held ? "held" : "MISSED");
    return held ? 0 : 2;
}
