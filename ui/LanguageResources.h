// The texts of one interface language: the numbered string table and the
// main menu, read from resources/lang/<code>/ (strings.tsv, menu128.xml).
// A language switch loads another set and the windows take their texts anew.
//
// strings.tsv: one "number<TAB>text" per line; "\n" and "\t" in a text stand
// for a line break and a tab, "\\" for a backslash; lines starting with "#"
// are comments.
#pragma once

#include "platform/core/Error.h"

#include <map>
#include <string>
#include <vector>

namespace orbica::shell {

// One item of a menu: a command, a separator or a pop-up with items of its own.
struct MenuItemResource {
    enum class Kind { Command, Separator, Popup };
    Kind kind = Kind::Command;
    int id = 0;                             // command id (Command)
    std::string text;                       // "&File", "&Open...\tCtrl+O"
    std::vector<MenuItemResource> children; // items of a pop-up
};

class LanguageResources {
public:
    static constexpr const char* FALLBACK_LANGUAGE = "en";

    // A code names a folder, so only ASCII letters (2 to 8) are accepted.
    static bool IsValidLanguageCode(const std::string& code);

    // Loads the language code from resourceFolder/lang/<code>. On failure the
    // object keeps what it held before.
    Error Load(const std::string& resourceFolder, const std::string& code);

    const std::string& code() const { return m_code; }
    bool isLoaded() const { return !m_code.empty(); }

    // The text of a string number, from English when the language lacks it;
    // "" when neither has it.
    std::string String(int id) const;
    // The part of a command string before its first line break (the status
    // prompt) and after it (the tooltip); the whole text when there is none.
    std::string Prompt(int id) const;
    std::string Tooltip(int id) const;

    const std::vector<MenuItemResource>& mainMenu() const { return m_mainMenu; }

    // Parses the string table format; exposed for tests.
    static Error ParseStringTable(const std::string& text, std::map<int, std::string>& out);

private:
    std::string m_code;                   // loaded language, "" before the first load
    std::map<int, std::string> m_strings; // string number -> text
    std::map<int, std::string> m_fallback; // English texts, for a language that lacks some
    std::vector<MenuItemResource> m_mainMenu;
};

// The command id of a language: 771 for "fr", 772 for "it", 770 for any other.
int LanguageCodeToCommand(const std::string& code);
// The language code of a command id (770 to 800).
std::string LanguageCommandToCode(int commandId);

} // namespace orbica::shell
