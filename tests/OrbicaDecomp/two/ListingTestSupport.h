// Helpers shared by the tests of the cabinet, RAR, ACE, ARJ and LHA listers:
// little-endian byte building, scratch folders, running outside tools, and a
// flat text form of a listing that a test compares in one line.
#pragma once

#include "OrbicaDecomp/CExtract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Fixtures are written with designated initializers that leave the other
// fields at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace listing_test {

inline void Put8(std::string& out, uint32_t v) { out.push_back(static_cast<char>(v & 0xFF)); }
inline void Put16(std::string& out, uint32_t v)
{
    Put8(out, v);
    Put8(out, v >> 8);
}
inline void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void Put64(std::string& out, uint64_t v)
{
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}
inline std::string Le16(uint32_t v) { std::string s; Put16(s, v); return s; }
inline std::string Le32(uint32_t v) { std::string s; Put32(s, v); return s; }

// MS-DOS date and time packed as (date << 16) | time.
inline uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

// A folder under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbica-decomp-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        // ORBICA_KEEP_SCRATCH keeps the fixtures for a look with other tools.
        if (!m_path.empty() && !std::getenv("ORBICA_KEEP_SCRATCH"))
            std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path file = m_path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }

private:
    std::filesystem::path m_path;
};

// True when a program of that name is on PATH.
inline bool HaveTool(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command, returning its standard output; exitCode receives
// the command's status.
inline std::string RunCommand(const std::string& command, int* exitCode = nullptr)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

inline std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

struct Listed {
    bool ok = false;
    orbica::Error error;
    ListingDocument document;
};

inline Listed List(const std::string& path, uint8_t type)
{
    Listed result;
    ListContext context;
    result.ok = CExtract::GetDirTree(path, "", type, &result.document, &context);
    result.error = context.error;
    return result;
}

// One line per folder ("d") and file ("e"): kind, path ("/" between the
// components), size, packed size, time in hexadecimal, CRC in hexadecimal
// and the comment when there is one, in document order.
inline std::vector<std::string> Flatten(const ListingDocument& document)
{
    std::vector<std::string> lines;
    if (!document.HasRoot())
        return lines;
    struct Walker {
        const ListingDocument& document;
        std::vector<std::string>& lines;
        void Walk(ListingDocument::NodeId id, const std::string& prefix)
        {
            for (ListingDocument::NodeId child : document.GetNode(id).children) {
                const ListingDocument::Node& node = document.GetNode(child);
                if (node.kind != ListingDocument::NodeKind::Folder && node.kind != ListingDocument::NodeKind::File)
                    continue;
                const std::string path = prefix.empty() ? node.name : prefix + "/" + node.name;
                char numbers[96];
                std::snprintf(numbers, sizeof(numbers), " %lld %lld %X %X", static_cast<long long>(node.size),
                              static_cast<long long>(node.packedSize), static_cast<uint32_t>(node.time), node.crc);
                std::string line = (node.kind == ListingDocument::NodeKind::Folder ? "d " : "e ") + path + numbers;
                if (!node.comment.empty())
                    line += " [" + node.comment + "]";
                lines.push_back(line);
                if (node.kind == ListingDocument::NodeKind::Folder)
                    Walk(child, path);
            }
        }
    };
    Walker{document, lines}.Walk(ListingDocument::ROOT, "");
    return lines;
}

// Paths only, "d " or "e " in front, in document order.
inline std::vector<std::string> Paths(const ListingDocument& document)
{
    std::vector<std::string> paths;
    for (const std::string& line : Flatten(document))
        paths.push_back(line.substr(0, line.find(' ', 2)));
    return paths;
}

inline std::string Comment(const ListingDocument& document)
{
    std::string comment;
    CExtract::GetArchiveComments(&document, comment);
    return comment;
}

// The "g" value a listing holds for local calendar fields.
inline uint32_t LocalTimeHex(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    return static_cast<uint32_t>(std::mktime(&fields));
}

inline std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%X", value);
    return text;
}

} // namespace listing_test

namespace listing_test {

// Entries of `7z l -slt` as "d path" / "e path size crc" lines (CRC in
// upper-case hexadecimal, empty when 7z shows none), sorted.
inline std::vector<std::string> SevenZipEntries(const std::string& archive, int* exitCode = nullptr)
{
    const std::string output = RunCommand("7z l -slt " + Quote(archive) + " 2>/dev/null", exitCode);
    std::vector<std::string> entries;
    const size_t listStart = output.find("----------\n");
    if (listStart == std::string::npos)
        return entries;
    std::string path, size, crc;
    bool folder = false;
    auto flush = [&] {
        if (!path.empty())
        {
            const unsigned long value = crc.empty() ? 0 : std::strtoul(crc.c_str(), nullptr, 16);
            entries.push_back(folder ? "d " + path : "e " + path + " " + size + " " + (value ? Hex(value) : ""));
        }
        path.clear();
        size.clear();
        crc.clear();
        folder = false;
    };
    size_t at = listStart + 11;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(at, end - at);
        at = end + 1;
        if (line.empty()) {
            flush();
            continue;
        }
        auto value = [&](const char* key) -> const std::string* {
            static thread_local std::string text;
            const std::string prefix = std::string(key) + " = ";
            if (line.compare(0, prefix.size(), prefix) != 0)
                return nullptr;
            text = line.substr(prefix.size());
            return &text;
        };
        if (const std::string* v = value("Path"))
            path = *v;
        else if (const std::string* v = value("Folder"))
            folder = *v == "+";
        else if (const std::string* v = value("Size"))
            size = *v;
        else if (const std::string* v = value("CRC"))
            crc = *v;
    }
    flush();
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Our listing in the same form ("/" between components), sorted.
inline std::vector<std::string> OurEntries(const ListingDocument& document, bool withCrc = true)
{
    std::vector<std::string> entries;
    for (const std::string& line : Flatten(document)) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t space = line.find(' '); space != std::string::npos; space = line.find(' ', start)) {
            parts.push_back(line.substr(start, space - start));
            start = space + 1;
        }
        parts.push_back(line.substr(start));
        if (parts[0] == "d")
            entries.push_back("d " + parts[1]);
        else
            entries.push_back("e " + parts[1] + " " + parts[2] + " " + (withCrc && parts[5] != "0" ? parts[5] : ""));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace listing_test

namespace listing_test {

// Names that `lsar` lists ("d path" / "e path"), sorted; empty when it
// cannot read the file.
inline std::vector<std::string> LsarEntries(const std::string& archive)
{
    int exitCode = 0;
    const std::string output = RunCommand("lsar " + Quote(archive) + " 2>/dev/null", &exitCode);
    std::vector<std::string> entries;
    if (exitCode != 0)
        return entries;
    size_t at = output.find('\n'); // the first line names the archive and its format
    while (at != std::string::npos && at + 1 < output.size()) {
        const size_t end = output.find('\n', at + 1);
        std::string line = output.substr(at + 1, (end == std::string::npos ? output.size() : end) - at - 1);
        at = end;
        if (line.empty())
            continue;
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0)
            line = line.substr(2);
        if (line.back() == '/')
            entries.push_back("d " + line.substr(0, line.size() - 1));
        else
            entries.push_back("e " + line);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Our listing as LsarEntries gives it.
inline std::vector<std::string> OurNames(const ListingDocument& document)
{
    std::vector<std::string> names = Paths(document);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace listing_test
