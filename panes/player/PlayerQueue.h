// The media-player pane without its widgets: the tracks of the listed
// folder (the queue owns its copies, so a new listing in the files pane
// never leaves it pointing at records that changed), their list order,
// a shuffle order made by a seedable generator, the play order in use
// and the reactions to the player's events.
//
// Rows are the track list's rows; the list playlist plays row i at index i,
// the shuffled one row order[i]. The player plays one file at a time: the
// queue moves it on when a track ends.
//
// Invariants:
//  1. m_rows is a permutation of the track indices; m_shuffleOrder is empty
//     or a permutation of the rows.
//  2. m_loadedShuffled tells which order m_current indexes; m_current is -1
//     or below PlaylistCount().
//  3. A change of the shuffle mode while a track plays waits in
//     m_pendingSwitch for the next stop; a second change cancels it.
//  4. The player's reports name the file they concern; a report for a file
//     that is no longer listed changes no row.
#pragma once

#include "panes/player/IMediaBackend.h"
#include "panes/player/PlayerTrack.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace orbica::panes {

class PlayerQueue {
public:
    enum Column { COLUMN_NUMBER = 0, COLUMN_TITLE = 1, COLUMN_DURATION = 2 };

    explicit PlayerQueue(IMediaBackend* backend = nullptr) : m_backend(backend) {}

    void SetBackend(IMediaBackend* backend) { m_backend = backend; }
    // Seeds the shuffle's generator (by default from the clock).
    void SetSeed(uint32_t seed) { m_random.seed(seed); }
    // Where the two playlists are written (empty: not written).
    void SetPlaylistFiles(std::string listFile, std::string shuffledFile);

    // The folder's tracks; folder is its path on disk with a trailing "/"
    // (empty when unknown). Each track's filePresent is set here.
    void SetTracks(std::vector<PlayerTrack> tracks, std::string folder);
    // Orders the rows by column, writes the playlists, makes row 0 the
    // selected row and the first item current, stopped.
    void Refill(int column, bool ascending);

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const PlayerTrack& TrackAtRow(int row) const { return m_tracks[m_rows[row]]; }
    // The row of the track whose own index is index; -1 none.
    int RowOfTrackIndex(int index) const;
    // The file of row on disk.
    std::string PathOfRow(int row) const;
    bool folderPresent() const { return m_folderPresent; }

    int selectedRow() const { return m_selectedRow; }
    void SelectRow(int row) { m_selectedRow = row >= 0 && row < RowCount() ? row : -1; }

    bool shuffle() const { return m_shuffle; }
    bool pendingSwitch() const { return m_pendingSwitch; }
    const std::vector<int>& shuffleOrder() const { return m_shuffleOrder; }
    // Turns shuffle on or off; while a track plays the new order starts at
    // the next stop.
    void SetShuffle(bool on);
    // The track that ended plays again.
    void SetRepeat(bool on) { m_repeat = on; }
    bool repeat() const { return m_repeat; }

    // The play order in use: rows by playlist index.
    std::vector<int> PlaylistRows() const;
    int PlaylistCount() const;
    // The files of the list playlist or of the shuffled one, in play order.
    std::vector<std::string> PlaylistPaths(bool shuffled) const;
    int currentIndex() const { return m_current; }
    // The row of the current item; -1 none.
    int currentRow() const;

    // Plays row's item (a double click in the list).
    void PlayRow(int row);
    // The play button while the player stands still: the selected row.
    void PlaySelectedRow();

    // The player's reports.
    void OnPlayStateChange(PlayState state);
    void OnMediaStarted(const std::string& path);

    // The row the player moved to, for the list to select; -1 none.
    std::function<void(int row)> currentRowChanged;

private:
    void BuildShuffleOrder();
    void WritePlaylist(bool shuffled) const;
    void LoadPlaylist();
    void PlayItem(int index, bool play);
    int RowOfIndex(int index) const;
    int IndexOfRow(int row) const;
    void SetCurrent(int index);

    IMediaBackend* m_backend;
    std::vector<PlayerTrack> m_tracks;   // owned copies, in the files pane's order
    std::vector<int> m_rows;             // row -> track index
    std::vector<int> m_shuffleOrder;     // shuffled playlist index -> row
    std::string m_folder;                // the folder on disk, "/"-terminated
    bool m_folderPresent = false;
    std::string m_listFile, m_shuffledFile;
    bool m_shuffle = false;
    bool m_pendingSwitch = false;
    bool m_repeat = false;
    bool m_loadedShuffled = false;       // the order m_current indexes
    int m_current = -1;
    int m_selectedRow = -1;
    std::mt19937 m_random{std::random_device{}()};
};

} // namespace orbica::panes
