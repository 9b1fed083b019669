#include "ui/LanguageResources.h"

#include "platform/core/RegularFile.h"

#include <pugixml.hpp>

#include <cctype>

namespace orbica::shell {

namespace {

constexpr uint64_t MAX_RESOURCE_FILE_BYTES = 4 << 20;

// Takes each backslash together with the character after it: backslash, backslash, n gives a
// backslash and the letter n, not a line break. An unknown escape keeps just its second character,
// and a lone backslash at the end stays.
std::string UnescapeText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[++i];
        if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else
            out += next;
    }
    return out;
}

Error ReadTextFile(const std::string& path, std::string& out)
{
    std::vector<uint8_t> bytes;
    if (Error error = RegularFile::ReadAll(path, bytes, MAX_RESOURCE_FILE_BYTES))
        return error;
    out.assign(bytes.begin(), bytes.end());
    return {};
}

// The root's own items are at depth 0 and each pop-up adds one, so eight pop-ups inside one
// another pass and a ninth fails, even when empty. A false result ends the whole parse and may
// leave out partly filled.
bool ParseMenuItems(const pugi::xml_node& parent, std::vector<MenuItemResource>& out, int depth)
{
    if (depth > 8)
        return false;
    for (pugi::xml_node node : parent.children()) {
        MenuItemResource item;
        std::string name = node.name();
        if (name == "separator") {
            item.kind = MenuItemResource::Kind::Separator;
        } else if (name == "popup") {
            item.kind = MenuItemResource::Kind::Popup;
            item.text = node.attribute("text").as_string();
            if (!ParseMenuItems(node, item.children, depth + 1))
                return false;
        } else if (name == "item") {
            item.kind = MenuItemResource::Kind::Command;
            item.id = node.attribute("id").as_int();
            item.text = node.attribute("text").as_string();
        } else {
            // An element of another name is skipped with everything below it, without an error.
            continue;
        }
        out.push_back(std::move(item));
    }
    return true;
}

} // namespace

bool LanguageResources::IsValidLanguageCode(const std::string& code)
{
    if (code.size() < 2 || code.size() > 8)
        return false;
    for (char c : code) {
        // The cast is needed because std::isalpha is undefined for negative char values; the
        // second test turns away non-ASCII letters that a locale may count as alphabetic.
        if (!std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

Error LanguageResources::ParseStringTable(const std::string& text, std::map<int, std::string>& out)
{
    // On an error return, out keeps the entries of the lines before the bad one.
    out.clear();
    size_t lineStart = 0;
    int lineNumber = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0)
            return Error(ErrorCode::Corrupt, "string table line " + std::to_string(lineNumber) + " has no number");
        int id = 0;
        for (size_t i = 0; i < tab; ++i) {
            // The limit is tested before each digit is added: 100000009 passes, since 10000000 is
            // not above it, while a tenth digit after that is refused, so id cannot overflow.
            if (!std::isdigit(static_cast<unsigned char>(line[i])) || id > 10000000)
                return Error(ErrorCode::Corrupt, "string table line " + std::to_string(lineNumber) + " has a bad number");
            id = id * 10 + (line[i] - '0');
        }
        // A repeated number takes the later text. An empty text is stored too, and String then
        // returns it without trying English.
        out[id] = UnescapeText(line.substr(tab + 1));
    }
    return {};
}

Error LanguageResources::Load(const std::string& resourceFolder, const std::string& code)
{
    if (!IsValidLanguageCode(code))
        return Error(ErrorCode::InvalidArgument, "language code '" + code + "' is not a word of letters");
    const std::string folder = resourceFolder + "/lang/" + code;

    std::string stringText;
    if (Error error = ReadTextFile(folder + "/strings.tsv", stringText))
        return error;
    std::map<int, std::string> strings;
    if (Error error = ParseStringTable(stringText, strings))
        return error;

    std::string menuText;
    if (Error error = ReadTextFile(folder + "/menu128.xml", menuText))
        return error;
    pugi::xml_document menuDocument;
    pugi::xml_parse_result parsed = menuDocument.load_buffer(menuText.data(), menuText.size());
    if (!parsed)
        return Error(ErrorCode::Corrupt, folder + "/menu128.xml: " + parsed.description(), static_cast<int64_t>(parsed.offset));
    std::vector<MenuItemResource> menu;
    if (!ParseMenuItems(menuDocument.document_element(), menu, 0))
        return Error(ErrorCode::Corrupt, folder + "/menu128.xml is nested too deeply");

    // English stands in for a text the language lacks, so no label is empty.
    std::map<int, std::string> fallback;
    // Error tests true on failure, so an unreadable English file leaves fallback empty and a
    // malformed one gives the entries above its bad line; neither fails the load.
    if (code != FALLBACK_LANGUAGE) {
        std::string englishText;
        if (!ReadTextFile(resourceFolder + "/lang/" + FALLBACK_LANGUAGE + "/strings.tsv", englishText))
            (void)ParseStringTable(englishText, fallback);
    }

    m_strings = std::move(strings);
    m_fallback = std::move(fallback);
    m_mainMenu = std::move(menu);
    m_code = code;
    return {};
}

std::string LanguageResources::String(int id) const
{
    auto found = m_strings.find(id);
    if (found != m_strings.end())
        return found->second;
    found = m_fallback.find(id);
    return found == m_fallback.end() ? std::string() : found->second;
}

std::string LanguageResources::Prompt(int id) const
{
    std::string text = String(id);
    size_t lineBreak = text.find('\n');
    return lineBreak == std::string::npos ? text : text.substr(0, lineBreak);
}

std::string LanguageResources::Tooltip(int id) const
{
    std::string text = String(id);
    size_t lineBreak = text.rfind('\n');
    return lineBreak == std::string::npos ? text : text.substr(lineBreak + 1);
}

int LanguageCodeToCommand(const std::string& code)
{
    if (code == "fr")
        return 771;
    if (code == "it")
        return 772;
    return 770;
}

std::string LanguageCommandToCode(int commandId)
{
    if (commandId == 771)
        return "fr";
    if (commandId == 772)
        return "it";
    return "en";
}

} // namespace orbica::shell
