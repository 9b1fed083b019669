// What the media-player pane needs of a player: one source at a time,
// started and stopped on request. The backend reports back to the pane's
// queue (PlayerQueue::OnPlayStateChange, ::OnMediaStarted) from the
// user-interface thread; tests drive a fake one.
#pragma once

#include <string>

namespace orbica::panes {

enum class PlayState {
    Stopped,    // nothing plays; the source stays at its start
    Paused,
    Playing,
    MediaEnded, // the source played to its end
    Ready,      // a source is set and has not played yet
};

class IMediaBackend {
public:
    virtual ~IMediaBackend() = default;
    // Makes the file at path the source, stopped at its start.
    virtual void SetSource(const std::string& path) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual PlayState State() const = 0;
};

} // namespace orbica::panes
