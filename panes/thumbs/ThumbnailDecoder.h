// The thumbnail pane's cells, decoded off the user-interface thread: a
// cell asked for and not yet decoded shows an empty frame while a worker
// reads its record and decodes it; cellReady tells the pane when it is
// there. Decoded cells are kept in a bounded cache; the newest requests run
// first and rows scrolled far away are left until they are asked for again.
//
// Invariants:
//  1. The stream is read by one worker at a time, under the library's lock
//     when one is given; workers keep the stream alive while they read.
//  2. Results of an earlier Reset are dropped; the destructor waits for the
//     workers, so none outlives the decoder. A worker waiting for the
//     library's lock gives up once its records are dropped, so the wait
//     never depends on who holds the lock.
#pragma once

#include "panes/thumbs/ThumbnailPaneLogic.h"

#include <QCache>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QThreadPool>

#include <memory>

namespace orbica {
class LibraryLock;
}

namespace orbica::storage {
class ByteStream;
}

namespace orbica::panes {

class ThumbnailDecoder : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_CACHED_CELLS = 2000;
    static constexpr int FOCUS_WINDOW_ROWS = 400; // rows further from the last one asked for wait
    static constexpr int WORKERS = 2;

    struct Colours {
        QColor button, light, dark;
    };

    ThumbnailDecoder(int box, QObject* parent = nullptr);
    ~ThumbnailDecoder() override;

    // The records to decode from now on (stream may be null); lock guards
    // the stream when not null. Drops every cell.
    void Reset(std::shared_ptr<storage::ByteStream> stream, LibraryLock* lock);
    // The cell of row: decoded, or the empty frame while it is decoded.
    QPixmap Cell(int row, const PictureInfo& picture, const Colours& colours);
    // Waits until no worker runs (tests, benchmarks).
    void WaitForWorkers() { m_pool.waitForDone(); }
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

    // The cell's picture: the thumbnail centred in a raised box of side
    // box + 8 with a sunken frame around it; a 2 x 2 frame at the centre
    // when there is none. Safe on any thread.
    static QImage CellPicture(const QImage& thumbnail, int box, const Colours& colours);
    // The record's bytes decoded and scaled to fit box. Safe on any thread.
    static QImage DecodeThumbnail(const std::string& bytes, int box);

signals:
    void cellReady(int row);

private:
    struct Source;
    void Finished(const std::shared_ptr<Source>& source, int row, const QImage& cell);

    const int m_box;
    std::shared_ptr<Source> m_source;
    QThreadPool m_pool;
    QCache<int, QPixmap> m_cells;
    QSet<int> m_pending;
    QPixmap m_emptyCell;
    QRgb m_emptyColour = 0;
    int m_sequence = 0;
};

} // namespace orbica::panes
