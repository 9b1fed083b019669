/*
 * Keeps a list of tracks in a sorted and a shuffled order and drives a one-file player through
 * whichever is loaded. SetTracks takes in the tracks, and Refill must follow to sort them, write
 * the playlists and load an order. Indexes count along the loaded order and rows along the list;
 * RowOfIndex and IndexOfRow convert between them by m_loadedShuffled. Requests and player reports
 * lead to PlayItem, which sets the current item, tells the listener and gives the backend its
 * file. LoadPlaylist puts a change of shuffle mode into effect, at once or at a later stop.
 */
#include "panes/player/PlayerQueue.h"

#include "panes/player/AsxPlaylist.h"

#include <algorithm>
#include <numeric>
#include <sys/stat.h>

namespace orbica::panes {

namespace {

bool Exists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Paused counts as moving, so a paused track keeps a change of shuffle mode waiting, and
// LoadPlaylist stops it.
bool IsMoving(PlayState state) { return state == PlayState::Playing || state == PlayState::Paused; }

} // namespace

void PlayerQueue::SetPlaylistFiles(std::string listFile, std::string shuffledFile)
{
    m_listFile = std::move(listFile);
    m_shuffledFile = std::move(shuffledFile);
}

void PlayerQueue::SetTracks(std::vector<PlayerTrack> tracks, std::string folder)
{
    m_tracks = std::move(tracks);
    m_folder = std::move(folder);
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
    m_folderPresent = !m_folder.empty() && Exists(m_folder);
    for (PlayerTrack& track : m_tracks)
        track.filePresent = m_folderPresent && Exists(m_folder + track.fileName);
    m_rows.resize(m_tracks.size());
    std::iota(m_rows.begin(), m_rows.end(), 0);
    m_shuffleOrder.clear();
    m_current = -1;
    m_selectedRow = -1;
}

void PlayerQueue::Refill(int column, bool ascending)
{
    m_shuffleOrder.clear();
    // Starting from the folder order makes the result independent of the last sort: equal keys
    // keep folder order, or its reverse when descending.
    std::iota(m_rows.begin(), m_rows.end(), 0);
    const auto less = [&](int a, int b) {
        const PlayerTrack& x = m_tracks[a];
        const PlayerTrack& y = m_tracks[b];
        switch (column) {
        case COLUMN_NUMBER: return x.trackNumber < y.trackNumber;
        case COLUMN_TITLE: return Lower(x.title) < Lower(y.title);
        case COLUMN_DURATION: return Lower(x.duration) < Lower(y.duration);
        default: return false;
        }
    };
    std::stable_sort(m_rows.begin(), m_rows.end(), less);
    if (!ascending)
        std::reverse(m_rows.begin(), m_rows.end());
    WritePlaylist(false);
    // Set before BuildShuffleOrder, which puts the selected row first; index 0 is then row 0 in
    // both orders.
    m_selectedRow = m_rows.empty() ? -1 : 0;
    if (m_shuffle) {
        BuildShuffleOrder();
        WritePlaylist(true);
    }
    // The list changed under the player: whatever played stops, and the
    // first item of the new order is current.
    LoadPlaylist();
    PlayItem(0, false);
}

int PlayerQueue::RowOfTrackIndex(int index) const
{
    for (int row = 0; row < RowCount(); ++row)
        if (m_tracks[m_rows[row]].index == index)
            return row;
    return -1;
}

std::string PlayerQueue::PathOfRow(int row) const
{
    if (row < 0 || row >= RowCount())
        return {};
    return m_folder + TrackAtRow(row).fileName;
}

void PlayerQueue::BuildShuffleOrder()
{
    m_shuffleOrder.clear();
    const int count = RowCount();
    if (count == 0 || !m_folderPresent)
        return;
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Fisher-Yates with an unbiased draw, so a seed gives the same order
    // with every standard library.
    for (int i = count - 1; i > 0; --i) {
        const uint32_t bound = static_cast<uint32_t>(i) + 1;
        // The largest multiple of bound not above UINT32_MAX; draws from there on are repeated
        // because they would favour low remainders. With bound 10 the limit is 4294967290, so the
        // last six values are drawn again.
        const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
        uint32_t draw = 0;
        do
            draw = static_cast<uint32_t>(m_random());
        while (draw >= limit);
        std::swap(order[static_cast<size_t>(i)], order[draw % bound]);
    }
    const int first = m_selectedRow >= 0 ? m_selectedRow : 0;
    // Turns the order until the selected row leads, without changing who follows whom: {2,0,3,1}
    // with row 3 selected becomes {3,1,2,0}.
    std::rotate(order.begin(), std::find(order.begin(), order.end(), first), order.end());
    m_shuffleOrder = std::move(order);
}

void PlayerQueue::SetShuffle(bool on)
{
    if (on == m_shuffle)
        return;
    // m_shuffle flips with each call that gets here, so a second one before the switch brings back
    // the former mode and cancels. It then builds nothing, because m_current may still index the
    // shuffled order that plays.
    m_pendingSwitch = !m_pendingSwitch;
    m_shuffle = on;
    if (on && m_pendingSwitch) {
        BuildShuffleOrder();
        WritePlaylist(true);
    }
    // Standing still, the new order starts at once, at the selected row.
    if (m_pendingSwitch && (!m_backend || !IsMoving(m_backend->State()))) {
        const int row = m_selectedRow >= 0 ? m_selectedRow : 0;
        // Must come before IndexOfRow, which reads the m_loadedShuffled set here.
        LoadPlaylist();
        const int index = IndexOfRow(row);
        PlayItem(index >= 0 ? index : 0, false);
    }
}

std::vector<int> PlayerQueue::PlaylistRows() const
{
    if (!m_folderPresent)
        return {};
    if (m_loadedShuffled)
        return m_shuffleOrder;
    std::vector<int> rows(static_cast<size_t>(RowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

int PlayerQueue::PlaylistCount() const
{
    if (!m_folderPresent)
        return 0;
    return m_loadedShuffled ? static_cast<int>(m_shuffleOrder.size()) : RowCount();
}

std::vector<std::string> PlayerQueue::PlaylistPaths(bool shuffled) const
{
    std::vector<std::string> paths;
    if (!m_folderPresent)
        return paths;
    if (shuffled) {
        for (int row : m_shuffleOrder)
            paths.push_back(PathOfRow(row));
    } else {
        for (int row = 0; row < RowCount(); ++row)
            paths.push_back(PathOfRow(row));
    }
    return paths;
}

void PlayerQueue::WritePlaylist(bool shuffled) const
{
    const std::string& file = shuffled ? m_shuffledFile : m_listFile;
    if (file.empty() || m_tracks.empty())
        return;
    // A playlist that cannot be written is left as it was: the player
    // plays from the queue, never from the file.
    (void)WriteAsxPlaylist(file, PlaylistPaths(shuffled));
}

int PlayerQueue::RowOfIndex(int index) const
{
    // Without the folder the count is 0, so every index gives -1 and PlayItem does nothing.
    if (index < 0 || index >= PlaylistCount())
        return -1;
    return m_loadedShuffled ? m_shuffleOrder[static_cast<size_t>(index)] : index;
}

int PlayerQueue::IndexOfRow(int row) const
{
    if (!m_loadedShuffled)
        return row;
    const auto found = std::find(m_shuffleOrder.begin(), m_shuffleOrder.end(), row);
    return found == m_shuffleOrder.end() ? -1 : static_cast<int>(found - m_shuffleOrder.begin());
}

int PlayerQueue::currentRow() const { return RowOfIndex(m_current); }

void PlayerQueue::LoadPlaylist()
{
    if (m_backend && IsMoving(m_backend->State()))
        m_backend->Stop();
    // An empty order counts as none, so shuffle without one uses the list order. m_current is
    // dropped because it indexed the old order; callers follow with PlayItem.
    m_loadedShuffled = m_shuffle && !m_shuffleOrder.empty();
    m_pendingSwitch = false;
    m_current = -1;
}

void PlayerQueue::SetCurrent(int index)
{
    m_current = index;
    const int row = RowOfIndex(index);
    if (row >= 0)
        m_selectedRow = row;
    if (currentRowChanged)
        currentRowChanged(row);
}

void PlayerQueue::PlayItem(int index, bool play)
{
    const int row = RowOfIndex(index);
    if (row < 0)
        return;
    SetCurrent(index);
    if (!m_backend)
        return;
    m_backend->SetSource(PathOfRow(row));
    if (play)
        m_backend->Play();
}

void PlayerQueue::PlayRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    int index = IndexOfRow(row);
    if (index < 0) // a row the shuffled order does not hold: the list order plays it
    {
        m_loadedShuffled = false;
        index = row;
    }
    PlayItem(index, true);
}

void PlayerQueue::PlaySelectedRow()
{
    if (m_backend && IsMoving(m_backend->State()))
        return;
    PlayRow(m_selectedRow >= 0 ? m_selectedRow : 0);
}

void PlayerQueue::OnPlayStateChange(PlayState state)
{
    // Repeat is tested first, so a waiting switch of order is not made when a track ends while
    // repeat is on.
    if (state == PlayState::MediaEnded && m_repeat) {
        PlayItem(m_current, true); // the track that ended plays again
        return;
    }
    if (m_pendingSwitch && !IsMoving(state)) {
        int row = m_selectedRow;
        int next = -1;
        if (!m_shuffle) {
            // A row above -1 means that rows exist, so the modulo is never by 0. With 5 rows, row
            // 4 ended gives 0, and row 4 stopped stays 4.
            if (state == PlayState::MediaEnded && row > -1)
                row = (row + 1) % RowCount();
            next = row;
        } else {
            // Searched directly, since IndexOfRow follows the old m_loadedShuffled until
            // LoadPlaylist runs. An empty order finds nothing, which keeps the modulo from 0.
            const auto found = std::find(m_shuffleOrder.begin(), m_shuffleOrder.end(), row);
            if (found != m_shuffleOrder.end())
                next = static_cast<int>((found - m_shuffleOrder.begin() + 1) % m_shuffleOrder.size());
        }
        LoadPlaylist();
        // Only a track that ended goes on playing; after a stop the next
        // item waits for the play button.
        if (next >= 0)
            PlayItem(next, state == PlayState::MediaEnded);
        else
            PlayItem(0, false);
        return;
    }
    if (state == PlayState::MediaEnded) {
        if (m_current + 1 < PlaylistCount()) {
            PlayItem(m_current + 1, true);
            return;
        }
        PlayItem(0, false); // the end of the order: back to its first item, stopped
    }
}

void PlayerQueue::OnMediaStarted(const std::string& path)
{
    // By path: a report that comes after the rows changed finds the row
    // that now holds that file, or none.
    const std::vector<int> rows = PlaylistRows();
    for (size_t index = 0; index < rows.size(); ++index) {
        if (PathOfRow(rows[index]) == path) {
            // PlayItem has already announced its own item, so the report of that item changes
            // nothing and the listener is not told twice.
            if (static_cast<int>(index) != m_current)
                SetCurrent(static_cast<int>(index));
            return;
        }
    }
    m_current = -1;
    if (currentRowChanged)
        currentRowChanged(-1);
}

} // namespace orbica::panes
