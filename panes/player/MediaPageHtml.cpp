/*
 * Supplies the three parts of the media page: HTML with empty cells, the label texts and one
 * track's values. They meet only through element ids: MediaPageHtml creates the ids from ROWS and
 * its heading, and each pair or label from the other two functions names the element its text
 * belongs to. An id changed in one place must change in the others.
 */
#include "panes/player/MediaPageHtml.h"

namespace orbica::panes {

namespace {

// Label element, value element, in the order the page shows them.
constexpr std::pair<const char*, const char*> ROWS[] = {
    {"t_title", "title"},       {"t_artist", "artist"},     {"t_album", "album"},     {"t_genre", "Genre"},
    {"t_year", "year"},         {"t_tracknum", "track"},    {"t_duration", "duration"}, {"t_codec", "codec"},
    {"t_mode", "mode"},         {"t_bitrate", "bitrate"},   {"t_frequency", "frequency"}, {"t_size", "filesize"},
    {"t_vendor", "vendor"},     {"t_comment", "Comment"},   {"t_lyrics", "lyrics"},
};

// Uses the ids of ROWS, and ids are case-sensitive: #Comment has a capital, #lyrics has none.
// pre-wrap keeps the line breaks of these two texts, which HTML would otherwise fold into blanks.
const char* STYLE = R"(body{font:13px sans-serif;margin:6px;color:#222;background:#fff}
h1{font-size:14px;margin:0 0 6px;word-break:break-all}
#t_filepath{color:#555;font-weight:normal;margin-right:6px}
table{border-collapse:collapse}td{padding:1px 8px 1px 0;vertical-align:top}
td.l{color:#555;white-space:nowrap}#lyrics,#Comment{white-space:pre-wrap})";

} // namespace

std::string MediaPageHtml()
{
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>MEDIA</title><style>";
    html += STYLE;
    // The two heading spans are outside ROWS: t_filepath is filled from the labels, filename from
    // the values.
    html += "</style></head><body><h1><span id=\"t_filepath\"></span><span id=\"filename\"></span></h1><table>";
    for (const auto& [label, value] : ROWS)
        html += std::string("<tr><td class=\"l\" id=\"") + label + "\"></td><td id=\"" + value + "\"></td></tr>";
    html += "</table></body></html>";
    return html;
}

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<MediaPageLabel>& MediaPageLabels()
{
    // The texts the page shares with the property pages and the track list
    // are theirs; the page's own text is 9180.
    static const std::vector<MediaPageLabel> labels = {
        {"t_codec", 516, "Format"},        {"t_mode", 517, "Channels"},     {"t_duration", 630, "Duration"},
        {"t_size", 617, "Size"},           {"t_bitrate", 518, "Bit rate"},  {"t_frequency", 520, "Sample rate"},
        {"t_vendor", 521, "Encoder"},      {"t_artist", 631, "Artist"},    {"t_album", 523, "Album"},
        {"t_genre", 632, "Genre"},        {"t_year", 633, "Year"},        {"t_tracknum", 528, "Track"},
        {"t_title", 629, "Title"},        {"t_filepath", 9180, "File:"},   {"t_comment", 547, "Comment"},
        {"t_lyrics", 548, "Lyrics"},
    };
    return labels;
}

std::vector<std::pair<std::string, std::string>> MediaPageValues(const PlayerTrack& track)
{
    // A sampleRate or year of 0 and a negative trackNumber give an empty text, while track number
    // 0 shows as "0". Empty values stay in the list, so filling the page for another track also
    // overwrites what the last one left.
    return {
        {"filename", track.fileName},
        {"codec", track.format},
        {"mode", track.channelMode},
        {"bitrate", track.bitrate},
        {"frequency", track.sampleRate ? std::to_string(track.sampleRate) + " Hz" : std::string()},
        {"duration", track.duration},
        {"filesize", std::to_string(track.size / 1024) + " kB"},
        {"title", track.title},
        {"artist", track.artist},
        {"album", track.album},
        {"Genre", track.genre},
        {"Comment", track.comment},
        {"lyrics", track.lyrics},
        {"vendor", track.vendor},
        {"year", track.year ? std::to_string(track.year) : std::string()},
        {"track", track.trackNumber >= 0 ? std::to_string(track.trackNumber) : std::string()},
    };
}

} // namespace orbica::panes
