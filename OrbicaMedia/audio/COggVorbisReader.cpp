#include "OrbicaMedia/audio/COggVorbisReader.h"

#include "OrbicaMedia/CGeneralTagsInfo.h"
#include "OrbicaMedia/MediaTextConversion.h"

#include "platform/core/CallFromC.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <climits>
#include <cstdio>
#include <cstring>

namespace orbica::media {

namespace {

// The source as libvorbisfile's file: a byte source and a position.
struct SourceStream {
    AudioSource* source;
    uint64_t position;
};

// libvorbisfile is C: a source that throws reads as the end of the input
// (with errno set, which the library takes for a failed read).
size_t ReadCallback(void* buffer, size_t size, size_t count, void* handle)
{
    auto* stream = static_cast<SourceStream*>(handle);
    if (size == 0 || count == 0)
        return 0;
    if (count > SIZE_MAX / size)
        count = SIZE_MAX / size;
    const std::optional<size_t> got = CallFromC(std::optional<size_t>(), [&] {
        return std::optional<size_t>(stream->source->readAt(stream->position, buffer, size * count));
    });
    if (!got) {
        errno = EIO;
        return 0;
    }
    stream->position += *got;
    return *got / size;
}

int Seek(SourceStream* stream, ogg_int64_t offset, int whence)
{
    int64_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<int64_t>(stream->position); break;
    case SEEK_END: base = static_cast<int64_t>(stream->source->size()); break;
    default: return -1;
    }
    if ((offset < 0 && base < -offset) || (offset > 0 && offset > INT64_MAX - base))
        return -1;
    stream->position = static_cast<uint64_t>(base + offset);
    return 0;
}

int SeekCallback(void* handle, ogg_int64_t offset, int whence)
{
    return CallFromC(-1, [&] { return Seek(static_cast<SourceStream*>(handle), offset, whence); });
}

long TellCallback(void* handle) { return static_cast<long>(static_cast<SourceStream*>(handle)->position); }

} // namespace

const char* COggVorbisReader::ChannelDescription(int channels)
{
    switch (channels) {
    case 0:
    case 1: return "monophonic";
    case 2: return "stereo";
    case 3: return "1d-surround encoding";
    case 4: return "quadraphonic surround";
    case 5: return "five-channel surround";
    case 6: return "5,1 surround";
    default: return "";
    }
}

int COggVorbisReader::load(AudioSource& source)
{
    SourceStream stream{&source, 0};
    const ov_callbacks callbacks = {ReadCallback, SeekCallback, nullptr, TellCallback};
    OggVorbis_File file;
    if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) < 0)
        return 0;

    const vorbis_info* info = ov_info(&file, -1);
    const vorbis_comment* comments = ov_comment(&file, -1);
    if (info) {
        m_encoderVersion = info->version;
        m_channels = static_cast<uint8_t>(info->channels);
        m_sampleRate = static_cast<int32_t>(info->rate);
    }
    // Vorbis comments are UTF-8 by definition.
    if (comments && comments->vendor)
        m_vendor = SanitizeUtf8(comments->vendor);
    m_audioSize = file.end > 0 ? file.end : static_cast<int64_t>(source.size()); // end of the last link
    const double seconds = ov_time_total(&file, -1);
    m_duration = seconds > 0 && seconds < static_cast<double>(INT32_MAX) ? static_cast<int64_t>(seconds) : 0;
    // The stream's bits over its playing time, as the other readers give it
    // (libvorbisfile's ov_bitrate runs low on short files).
    m_bitrate = seconds > 0 && m_audioSize > 0 ? static_cast<float>(double(m_audioSize) * 8 / seconds / 1000) : 0.0f;

    // Comment keys the record takes, compared without regard to case.
    static const std::pair<const char*, std::string COggVorbisReader::*> FIELDS[] = {
        {"title", &COggVorbisReader::m_title},     {"artist", &COggVorbisReader::m_artist},
        {"album", &COggVorbisReader::m_album},     {"genre", &COggVorbisReader::m_genre},
        {"date", &COggVorbisReader::m_date},       {"comment", &COggVorbisReader::m_comment},
        {"lyrics", &COggVorbisReader::m_lyrics},   {"tracknumber", &COggVorbisReader::m_trackNumber},
        {"description", &COggVorbisReader::m_description},
    };
    if (comments) {
        for (int i = 0; i < comments->comments; ++i) {
            if (!comments->user_comments[i] || comments->comment_lengths[i] < 0)
                continue;
            std::string_view entry(comments->user_comments[i], static_cast<size_t>(comments->comment_lengths[i]));
            const size_t equals = entry.find('=');
            if (equals == std::string_view::npos)
                continue;
            std::string key(entry.substr(0, equals));
            for (char& c : key)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            for (const auto& [name, field] : FIELDS) {
                if (key == name)
                    this->*field = SanitizeUtf8(entry.substr(equals + 1));
            }
        }
    }
    ov_clear(&file);
    m_isValid = true;
    return 1;
}

void COggVorbisReader::CopyTo(CGeneralTagsInfo& record) const
{
    char text[64];
    std::snprintf(text, sizeof text, "Vorbis encoder %d", m_encoderVersion);
    record.format = text;
    record.channels = ChannelDescription(m_channels);
    std::snprintf(text, sizeof text, "%.1f kbps", static_cast<double>(m_bitrate));
    record.bitrate = text;
    record.length = FormatPlayingTime(m_duration);
    record.title = m_title;
    record.artist = m_artist;
    record.album = m_album;
    record.genre = m_genre;
    // DESCRIPTION is the comment field of the Vorbis comment list (ffmpeg and
    // others write it); COMMENT, which most taggers write, wins.
    record.comment = m_comment.empty() ? m_description : m_comment;
    record.lyrics = m_lyrics;
    record.vendor = m_vendor;
    record.sampleRate = m_sampleRate;
    record.audioSize = static_cast<int32_t>(std::min<int64_t>(m_audioSize, INT32_MAX));
    record.year = FirstNumber(m_date);
    record.track = FirstNumber(m_trackNumber); // "4" or "4/12"
}

} // namespace orbica::media
