// The player of the media-player pane: Qt Multimedia's QMediaPlayer with a
// QAudioOutput on the default audio device. It plays one file at a time
// and tells the pane's queue when a track starts and when it has played to
// its end; the queue decides what comes next. The reports are posted, so
// the queue never sets a new source from inside the player's own signal.
#pragma once

#include "panes/player/IMediaBackend.h"

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

namespace orbica::panes {

class PlayerQueue;

class QtMediaBackend : public QObject, public IMediaBackend {
    Q_OBJECT
public:
    explicit QtMediaBackend(PlayerQueue* queue, QObject* parent = nullptr);
    ~QtMediaBackend() override;

    void SetSource(const std::string& path) override;
    void Play() override;
    void Stop() override;
    PlayState State() const override;

    void Pause();
    QMediaPlayer* player() const { return m_player; }
    QAudioOutput* output() const { return m_output; }
    // The player's last error, empty when none.
    QString errorText() const { return m_error; }

signals:
    // Position or duration changed (milliseconds), for the pane's strip.
    void positionChanged(qint64 position, qint64 duration);
    void stateChanged();

private:
    PlayerQueue* m_queue;
    QMediaPlayer* m_player;
    QAudioOutput* m_output;
    std::string m_source;     // the path last set
    bool m_ended = false;     // the source played to its end
    QString m_error;
};

} // namespace orbica::panes
