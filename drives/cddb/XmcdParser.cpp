#include "drives/cddb/XmcdParser.h"

#include "platform/core/TrimBlanks.h"

#include <charconv>

namespace orbica::drives {

namespace {

bool ParseNumber(std::string_view text, int* value)
{
    auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return fault == std::errc() && end == text.data() + text.size() && *value >= 0;
}

std::string Unescape(std::string_view value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

// "TTITLE12" -> 12 into index; false when the suffix is not a track number.
bool TrackKey(std::string_view key, std::string_view prefix, size_t* index)
{
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix)
        return false;
    int value = 0;
    if (!ParseNumber(key.substr(prefix.size()), &value) || value >= static_cast<int>(MAX_XMCD_TRACKS))
        return false;
    *index = static_cast<size_t>(value);
    return true;
}

bool Append(std::string& target, std::string_view value)
{
    if (value.size() > MAX_XMCD_VALUE - std::min(target.size(), MAX_XMCD_VALUE))
        return false;
    target += Unescape(value);
    return true;
}

} // namespace

bool ParseXmcd(std::string_view text, CddbDiscRecord* record, Error* error)
{
    *record = CddbDiscRecord {};
    if (text.size() > MAX_XMCD_BYTES) {
        *error = Error(ErrorCode::OutOfMemory, "the disc record is larger than 256 KB");
        return false;
    }
    std::string dtitle, discIds;
    bool inOffsets = false;
    size_t lineNumber = 0;
    auto fail = [&](const std::string& what) {
        *error = Error(ErrorCode::Corrupt, "line " + std::to_string(lineNumber) + " of the disc record: " + what);
        return false;
    };
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (lineNumber == 1) {
            if (line.substr(0, 6) != "# xmcd")
                return fail("the record does not start with \"# xmcd\"");
            continue;
        }
        if (line.empty())
            continue;
        if (line[0] == '#') {
            const std::string_view comment = TrimBlanks(line.substr(1));
            int number = 0;
            if (inOffsets && ParseNumber(comment, &number)) {
                if (record->trackOffsets.size() >= MAX_XMCD_TRACKS)
                    return fail("more than 99 track offsets");
                record->trackOffsets.push_back(number);
                continue;
            }
            inOffsets = false;
            if (comment.substr(0, 19) == "Track frame offsets") {
                inOffsets = true;
            } else if (comment.substr(0, 12) == "Disc length:") {
                std::string_view value = TrimBlanks(comment.substr(12));
                value = value.substr(0, value.find(' '));
                if (!ParseNumber(value, &record->discLengthSeconds))
                    return fail("the disc length is not a number of seconds");
            } else if (comment.substr(0, 9) == "Revision:") {
                if (!ParseNumber(TrimBlanks(comment.substr(9)), &record->revision))
                    return fail("the revision is not a number");
            }
            continue;
        }
        inOffsets = false;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return fail("not a KEY=value line");
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        size_t track = 0;
        bool fits = true;
        if (key == "DISCID")
            fits = Append(discIds, value);
        else if (key == "DTITLE")
            fits = Append(dtitle, value);
        else if (key == "DYEAR")
            fits = Append(record->year, value);
        else if (key == "DGENRE")
            fits = Append(record->genre, value);
        else if (key == "EXTD")
            fits = Append(record->extendedData, value);
        else if (key == "PLAYORDER")
            fits = Append(record->playOrder, value);
        else if (TrackKey(key, "TTITLE", &track)) {
            if (record->trackTitles.size() <= track)
                record->trackTitles.resize(track + 1);
            fits = Append(record->trackTitles[track], value);
        } else if (TrackKey(key, "EXTT", &track)) {
            if (record->trackExtendedData.size() <= track)
                record->trackExtendedData.resize(track + 1);
            fits = Append(record->trackExtendedData[track], value);
        } else
            return fail("unknown key \"" + std::string(key.substr(0, 32)) + "\"");
        if (!fits)
            return fail("a value longer than 64 KB");
    }
    if (lineNumber == 0)
        return fail("the record is empty");
    for (std::string_view rest = discIds; !rest.empty();) {
        const size_t comma = rest.find(',');
        const std::string_view id = TrimBlanks(rest.substr(0, comma));
        if (!id.empty())
            record->discIds.emplace_back(id);
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    if (record->discIds.empty())
        return fail("the record has no DISCID");
    SplitDiscTitle(dtitle, &record->artist, &record->title);
    return true;
}

void SplitDiscTitle(std::string_view text, std::string* artist, std::string* title)
{
    const size_t slash = text.find(" / ");
    if (slash == std::string_view::npos) {
        artist->clear();
        *title = std::string(TrimBlanks(text));
        return;
    }
    *artist = std::string(TrimBlanks(text.substr(0, slash)));
    *title = std::string(TrimBlanks(text.substr(slash + 3)));
}

} // namespace orbica::drives
