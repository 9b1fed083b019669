// Fills a list of N rows and 4 columns, then pages through it from top to
// bottom painting every page, once with the program's list control and
// once with a QTableWidget (one item per cell). Prints both times and the
// ratio peer/ours (goal: at least 1, the list is no slower than the peer).
#include "ui/controls/CListCtrlBase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include <cstdio>

namespace {

constexpr int COLUMNS = 4;

QString CellText(int row, int column)
{
    return column == 0 ? QStringLiteral("file%1.txt").arg(row) : QString::number(row * (column + 3));
}

// Pages through the view, painting each page into an image.
void PageThrough(QAbstractItemView& view)
{
    view.show();
    QCoreApplication::processEvents();  // the view lays itself out once shown
    QImage canvas(view.size(), QImage::Format_RGB32);
    QScrollBar* bar = view.verticalScrollBar();
    const int step = std::max(1, bar->pageStep());
    for (int value = 0; value <= bar->maximum(); value += step) {
        bar->setValue(value);
        view.render(&canvas);
    }
}

qint64 RunOurs(int rows)
{
    QElapsedTimer timer;
    timer.start();
    orbica::shell::CListCtrlBase list;
    for (int c = 0; c < COLUMNS; ++c)
        list.InsertColumn(QStringLiteral("Column %1").arg(c), 120);
    list.model()->AppendRows(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < COLUMNS; ++c)
            list.model()->SetItemText(r, c, CellText(r, c));
    list.resize(640, 480);
    PageThrough(list);
    return timer.elapsed();
}

qint64 RunPeer(int rows)
{
    QElapsedTimer timer;
    timer.start();
    QTableWidget table(rows, COLUMNS);
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < COLUMNS; ++c)
            table.setItem(r, c, new QTableWidgetItem(CellText(r, c)));
    table.resize(640, 480);
    PageThrough(table);
    return timer.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const qint64 ours = RunOurs(rows);
    const qint64 peer = RunPeer(rows);
    std::printf("list of %d rows, filled and paged through: ours %lld ms, QTableWidget %lld ms\n", rows,
                static_cast<long long>(ours), static_cast<long long>(peer));
    std::printf("ratio QTableWidget/ours time: %.2f (goal >= 1)\n", ours > 0 ? double(peer) / double(ours) : 0.0);
    return 0;
}
