// The thumbnail pane's cells decoded off the user-interface thread: an
// empty frame until the worker is done, then the decoded picture once and
// from the cache; damaged records give the empty frame; results of records
// replaced meanwhile never land; rows far from the one asked for last wait;
// tooltips name the exposure program in the interface's words.
#include "panes/thumbs/ThumbnailDecoder.h"
#include "panes/thumbs/ThumbnailPaneLogic.h"
#include "panes/thumbs/UIThumbnailView.h"

#include "catalogue/LibraryLock.h"
#include "platform/storage/MemoryStream.h"
#include "ui/ProgramGlobals.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

using namespace orbica;
using orbica::panes::PictureInfo;
using orbica::panes::ThumbnailDecoder;

namespace {

constexpr int BOX = 64;

std::string Record(const QByteArray& bytes)
{
    std::string record(4, '\0');
    for (int i = 0; i < 4; ++i)
        record[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(bytes.size()) >> (8 * i));
    return record + bytes.toStdString();
}

QByteArray Png(QColor colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

PictureInfo Picture(int64_t offset)
{
    PictureInfo picture;
    picture.thumbOffset = offset;
    picture.name = "p";
    return picture;
}

QColor Centre(const QPixmap& cell)
{
    const QImage image = cell.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class ThumbnailDecoderTest : public QObject {
    Q_OBJECT

    const ThumbnailDecoder::Colours m_colours{QColor(Qt::lightGray), QColor(Qt::white), QColor(Qt::darkGray)};

    // Lets the workers finish and their results arrive.
    static void Settle(ThumbnailDecoder& decoder)
    {
        decoder.WaitForWorkers();
        QCoreApplication::processEvents();
    }

private slots:
    void cellsArriveDecodedAndAreKept()
    {
        // A red 200 x 100 picture at 0, a green one after it, and a record
        // whose length runs past the stream at the end.
        std::string stream = Record(Png(Qt::red, 200, 100));
        const int64_t green = static_cast<int64_t>(stream.size());
        stream += Record(Png(Qt::green, 10, 10));
        const int64_t damaged = static_cast<int64_t>(stream.size());
        stream += std::string("\xFF\xFF\xFF\x00", 4) + "short";

        ThumbnailDecoder decoder(BOX);
        QSignalSpy ready(&decoder, &ThumbnailDecoder::cellReady);
        decoder.Reset(std::make_shared<storage::MemoryStream>(stream), nullptr);
        const QPixmap frame = decoder.Cell(0, Picture(0), m_colours);
        QCOMPARE(frame.size(), QSize(BOX + 8, BOX + 8));
        QCOMPARE(Centre(frame), QColor(Qt::lightGray)); // the empty frame meanwhile
        decoder.Cell(1, Picture(green), m_colours);
        decoder.Cell(2, Picture(damaged), m_colours);
        decoder.Cell(3, Picture(-1), m_colours); // no record: nothing to decode
        QCOMPARE(decoder.pendingCount(), 3);
        Settle(decoder);
        QCOMPARE(decoder.pendingCount(), 0);
        QCOMPARE(ready.count(), 3);
        QCOMPARE(Centre(decoder.Cell(0, Picture(0), m_colours)), QColor(Qt::red));
        QCOMPARE(Centre(decoder.Cell(1, Picture(green), m_colours)), QColor(Qt::green));
        QCOMPARE(Centre(decoder.Cell(2, Picture(damaged), m_colours)), QColor(Qt::lightGray));
        // A wide picture is scaled to the box, its height to match.
        const QImage cell = decoder.Cell(0, Picture(0), m_colours).toImage();
        QCOMPARE(cell.pixelColor(4, cell.height() / 2), QColor(Qt::red));
        QCOMPARE(cell.pixelColor(cell.width() / 2, 8), QColor(Qt::lightGray));
        Settle(decoder);
        QCOMPARE(ready.count(), 3); // cached: not decoded again
    }

    void resultsOfReplacedRecordsAreDropped()
    {
        const std::string red = Record(Png(Qt::red, 8, 8));
        const std::string blue = Record(Png(Qt::blue, 8, 8));
        ThumbnailDecoder decoder(BOX);
        decoder.Reset(std::make_shared<storage::MemoryStream>(red), nullptr);
        decoder.Cell(0, Picture(0), m_colours);
        decoder.WaitForWorkers(); // decoded, not yet delivered
        decoder.Reset(std::make_shared<storage::MemoryStream>(blue), nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(Centre(decoder.Cell(0, Picture(0), m_colours)), QColor(Qt::lightGray));
        Settle(decoder);
        QCOMPARE(Centre(decoder.Cell(0, Picture(0), m_colours)), QColor(Qt::blue));
    }

    void rowsFarFromViewWaitUntilAskedAgain()
    {
        const std::string stream = Record(Png(Qt::red, 8, 8));
        ThumbnailDecoder decoder(BOX);
        decoder.Reset(std::make_shared<storage::MemoryStream>(stream), nullptr);
        // Row 0 asked for, and at once a row far beyond, as a fast scroll does.
        decoder.Cell(0, Picture(0), m_colours);
        decoder.Cell(ThumbnailDecoder::FOCUS_WINDOW_ROWS * 3, Picture(0), m_colours);
        Settle(decoder);
        const QColor first = Centre(decoder.Cell(0, Picture(0), m_colours));
        // Row 0 was either decoded before the scroll moved on, or left for
        // later; when left, asking again decodes it.
        if (first != QColor(Qt::red)) {
            Settle(decoder);
            QCOMPARE(Centre(decoder.Cell(0, Picture(0), m_colours)), QColor(Qt::red));
        }
        QCOMPARE(Centre(decoder.Cell(ThumbnailDecoder::FOCUS_WINDOW_ROWS * 3, Picture(0), m_colours)), QColor(Qt::red));
    }

    // The user-interface thread may hold the library's lock while a pane
    // goes: the decoder's end never waits for a worker that waits for it.
    void goingAwayWhileTheLibraryIsLockedReturns()
    {
        const std::string stream = Record(Png(Qt::red, 8, 8));
        LibraryLock lock;
        std::lock_guard<LibraryLock> held(lock);
        QElapsedTimer timer;
        timer.start();
        {
            ThumbnailDecoder decoder(BOX);
            decoder.Reset(std::make_shared<storage::MemoryStream>(stream), &lock);
            decoder.Cell(0, Picture(0), m_colours);
            decoder.Cell(1, Picture(0), m_colours);
            QTest::qWait(20); // the workers wait for the lock
        }
        QVERIFY(timer.elapsed() < 5000);
    }

    // The tooltip names the exposure program from the interface's table.
    void tooltipsNameTheExposureProgram()
    {
        const std::vector<std::string> kept = shell::ExposurePrograms;
        shell::ExposurePrograms = {"Not defined", "Manual", "Normal program", "Aperture priority"};
        PictureInfo picture = Picture(-1);
        picture.exposureProgram = 3;
        const std::string text =
            panes::ThumbnailPaneLogic::TooltipText(picture, panes::UIThumbnailView::TooltipLabels());
        shell::ExposurePrograms = kept;
        QVERIFY2(text.find(": Aperture priority") != std::string::npos, text.c_str());
    }
};

QTEST_MAIN(ThumbnailDecoderTest)
#include "ThumbnailDecoderTest.moc"
