// Helpers of the document reader tests: running the fixture scripts and the
// peer tools, and the "%X" time text the readers write.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orbica::media::testing {

// Fixture folders of this test process (base/<pid>), removed when the
// process ends: CTest may run the cases of one suite in parallel processes,
// which must not rewrite each other's files.
class ProcessFixtureFolders {
public:
    static std::string Make(const std::string& base)
    {
        const std::string path = base + "/" + std::to_string(getpid());
        std::filesystem::create_directories(path);
        Instance().m_paths.push_back(path);
        return path;
    }

private:
    ~ProcessFixtureFolders()
    {
        for (const std::string& path : m_paths) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    static ProcessFixtureFolders& Instance()
    {
        static ProcessFixtureFolders folders;
        return folders;
    }
    std::vector<std::string> m_paths; // folders made by this process
};

inline const std::string SCRIPTS = std::string(ORBICA_SOURCE_DIR) + "/tests/OrbicaMedia/documents";

inline std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

inline bool HaveTools(const std::string& names)
{
    return std::system(("command -v " + names + " >/dev/null 2>&1").c_str()) == 0;
}

// "Key: value" lines as a map (value trimmed of leading blanks).
inline std::map<std::string, std::string> KeyValueLines(const std::string& text)
{
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        size_t start = colon + 1;
        while (start < line.size() && line[start] == ' ')
            ++start;
        out[line.substr(0, colon)] = line.substr(start);
    }
    return out;
}

// "%X" of the C time of a local wall-clock time.
inline std::string LocalTimeText(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    char text[16];
    std::snprintf(text, sizeof(text), "%X", unsigned(uint64_t(std::mktime(&local)) & 0xFFFFFFFFu));
    return text;
}

inline std::string UtcTimeText(int year, int month, int day, int hour, int minute, int second)
{
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    char text[16];
    std::snprintf(text, sizeof(text), "%X", unsigned(uint64_t(timegm(&utc)) & 0xFFFFFFFFu));
    return text;
}

} // namespace orbica::media::testing
