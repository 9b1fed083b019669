// Text helpers of CExtract: code-page conversion of archive names and the
// pattern splitter.
#include "OrbicaDecomp/CExtract.h"

#include "platform/regexp/RegExp.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

#include <cstdio>
#include <ctime>

std::string CExtract::ConvertA2W(std::string_view bytes)
{
    // Archivers on Linux store UTF-8 without saying so; keep it.
    if (orbica::text::IsValidUtf8(bytes))
        return std::string(bytes);
    return orbica::text::ToUtf8(bytes, orbica::text::ANSI_CODE_PAGE);
}

std::string CExtract::ConvertW2A(std::string_view utf8)
{
    std::string out;
    if (orbica::text::ConvertFromUtf8(orbica::text::SanitizeUtf8(utf8),
                                      orbica::text::CodePageEncodingName(orbica::text::ANSI_CODE_PAGE), out, true))
        return std::string();
    return out;
}

namespace {

std::string_view TrimSpace(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Expands a date or time picture of the platform's formatting functions.
std::string FormatPicture(const CExtract::SystemTime& time, std::string_view picture)
{
    std::string out;
    for (size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'') {
            const size_t end = picture.find('\'', i + 1);
            if (end == i + 1) {
                out += '\''; // '' is a quote
                i += 2;
                continue;
            }
            out.append(picture.substr(i + 1, (end == std::string_view::npos ? picture.size() : end) - i - 1));
            i = end == std::string_view::npos ? picture.size() : end + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        char buffer[16];
        const auto number = [&](int value, bool pad) {
            std::snprintf(buffer, sizeof buffer, pad ? "%02d" : "%d", value);
            out += buffer;
        };
        switch (c) {
        case 'y':
            if (run >= 3) {
                std::snprintf(buffer, sizeof buffer, "%04d", time.year);
                out += buffer;
            } else {
                number(time.year % 100, run == 2);
            }
            break;
        case 'M': number(time.month, run >= 2); break;
        case 'd': number(time.day, run >= 2); break;
        case 'H': number(time.hour, run >= 2); break;
        case 'h': number(time.hour % 12 == 0 ? 12 : time.hour % 12, run >= 2); break;
        case 'm': number(time.minute, run >= 2); break;
        case 's': number(time.second, run >= 2); break;
        case 't': out += time.hour < 12 ? (run >= 2 ? "AM" : "A") : (run >= 2 ? "PM" : "P"); break;
        default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

} // namespace

bool CExtract::GetRegExpList(std::string_view text, std::string_view pattern, std::vector<std::string>* list)
{
    if (!list)
        return false;
    orbica::RegExp expression;
    if (expression.Parse(pattern, true))
        return false;
    orbica::RegExpMatch match;
    if (!expression.Match(text, &match))
        return false;
    for (size_t i = 0; i < match.groupCount(); ++i) {
        const std::string_view group = TrimSpace(match.groupText(i));
        if (!group.empty())
            list->emplace_back(group);
    }
    return true;
}

bool CExtract::getDateTimeStrFormat(const SystemTime* time, bool localeFormat, std::string& out,
                                    const char* dateFormat, const char* timeFormat)
{
    out.clear();
    if (!time)
        return true;
    if (!localeFormat) {
        out = FormatPicture(*time, dateFormat ? dateFormat : "yyyy'-'MM'-'dd") + "T" +
              FormatPicture(*time, timeFormat ? timeFormat : "HH':'mm':'ss");
        return true;
    }
    std::string date;
    if (dateFormat) {
        date = FormatPicture(*time, dateFormat);
    } else {
        std::tm fields{};
        fields.tm_year = time->year - 1900;
        fields.tm_mon = time->month - 1;
        fields.tm_mday = time->day;
        char buffer[40];
        date = std::strftime(buffer, sizeof buffer, "%x", &fields) ? buffer : "";
    }
    out = date + " " + FormatPicture(*time, timeFormat ? timeFormat : "HH':'mm");
    return true;
}
