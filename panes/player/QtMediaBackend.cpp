/*
 * Wraps a QMediaPlayer and translates its signals into reports to the queue and signals for the
 * pane. Start and end reports go through zero timers, so they run after the player's signal has
 * returned, by which time the source may have changed; each one therefore carries the path it was
 * made for. m_ended records that the source ran out, which the player's own playback state does
 * not tell.
 */
#include "panes/player/QtMediaBackend.h"

#include "panes/player/PlayerQueue.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace orbica::panes {

QtMediaBackend::QtMediaBackend(PlayerQueue* queue, QObject* parent)
    : QObject(parent), m_queue(queue), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status != QMediaPlayer::EndOfMedia)
            return;
        m_ended = true;
        // Posted: the queue may set the next source, which the player must
        // not get from inside its own signal.
        const std::string ended = m_source;
        // The report is dropped if another source was set meanwhile. The m_ended test also catches
        // the same path being set or played again, where the paths would still match.
        QTimer::singleShot(0, this, [this, ended]() {
            if (m_source == ended && m_ended)
                m_queue->OnPlayStateChange(PlayState::MediaEnded);
        });
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::PlayingState) {
            m_ended = false;
            const std::string started = m_source;
            // Resuming after a pause enters PlayingState too, so the queue can hear of the same
            // path more than once.
            QTimer::singleShot(0, this, [this, started]() { m_queue->OnMediaStarted(started); });
        }
        emit stateChanged();
    });
    connect(m_player, &QMediaPlayer::positionChanged, this,
            [this](qint64 position) { emit positionChanged(position, m_player->duration()); });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) { m_error = text; });
}

QtMediaBackend::~QtMediaBackend()
{
    // Disconnecting first keeps stop() from running the handlers above, and so from reaching the
    // queue, during destruction.
    m_player->disconnect(this);
    m_player->stop();
}

void QtMediaBackend::SetSource(const std::string& path)
{
    if (m_player->playbackState() != QMediaPlayer::StoppedState)
        m_player->stop();
    // Cleared before the new source goes in, which cancels an end report still waiting for the old
    // one.
    m_ended = false;
    m_error.clear();
    m_source = path;
    m_player->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    emit stateChanged();
}

void QtMediaBackend::Play()
{
    m_ended = false;
    m_player->play();
}

void QtMediaBackend::Stop()
{
    m_ended = false;
    m_player->stop();
}

void QtMediaBackend::Pause() { m_player->pause(); }

PlayState QtMediaBackend::State() const
{
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState: return PlayState::Playing;
    case QMediaPlayer::PausedState: return PlayState::Paused;
    case QMediaPlayer::StoppedState: break;
    }
    // The player is in StoppedState both after a stop and after the end of the file; m_ended tells
    // them apart and comes before Ready.
    if (m_ended)
        return PlayState::MediaEnded;
    return m_source.empty() ? PlayState::Stopped : PlayState::Ready;
}

} // namespace orbica::panes
