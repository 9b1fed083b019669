// The user's settings: one XML document in the settings file, read at start
// and written when settings changed.
//
// The settings file is "orbica.cfg" in $XDG_CONFIG_HOME/orbica/ (default
// ~/.config/orbica/). On disk it is the document's UTF-8 XML (no byte-order
// mark, no declaration) encoded by CTextCodec with the settings key.
//
//   Settings                       root
//     <user>                       one element per user (MakeUserElementName)
//       <section>                  "App-Preference"; "a/b" nests b inside a
//         <key dt:dt="int">3</key> an integer (xmlns:dt declared on the element)
//         <key>text</key>          a text; one CDATA section when it holds < > &
//       <list section>
//         <item>text</item>...     a list of texts
//
// Invariants:
//  1. While opened, m_document holds only the current user's subtree (other
//     users' elements are pruned at Open); Save takes the other users'
//     elements from the file again, so each is written exactly once, after
//     the current user's, in their order in the file.
//  2. Sections, keys and item names are matched by value, element by element;
//     a name that XML cannot carry (or that holds ":") is refused.
//  3. The file is replaced atomically (temporary file, fsync, rename). Open
//     never moves or changes the file. A file that cannot be read as
//     settings is kept aside by the Save that would replace it, under the
//     first free name of "orbica.cfg.bad", "orbica.cfg.bad.1", ... (an earlier
//     kept copy is never replaced); when it cannot be kept, Save fails.
//  4. While not opened every read gives its default and every write fails.
//
// All callers run on the user-interface thread; the store takes no lock.
#pragma once

#include "platform/core/Error.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace orbica {

class CSettingsStore {
public:
    static constexpr std::string_view SETTINGS_FILE_NAME = "orbica.cfg";
    static constexpr std::string_view DAMAGED_SUFFIX = ".bad";
    static constexpr std::string_view ROOT_ELEMENT = "Settings";
    static constexpr std::string_view DEFAULT_USER = "default_user";
    static constexpr std::string_view DATATYPES_NAMESPACE = "urn:schemas-microsoft-com:datatypes";
    // Settings files larger than this are not read (treated as damaged).
    static constexpr uint64_t MAX_FILE_BYTES = 64ull << 20;

    // The store of the process's user on the default settings file.
    CSettingsStore();
    // A store on the settings file at filePath for the named user.
    CSettingsStore(std::string filePath, std::string_view userName);
    virtual ~CSettingsStore();
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    // Reads the settings file. True when it could be read or did not exist
    // (IsParsed() then tells whether settings were found). False, with
    // GetLastError(), when the file exists but cannot be read at all.
    bool Open();
    // Saves when modified and opened, then releases the document.
    void Close();
    // Writes the settings file when modified. False when nothing was modified
    // or the write failed (modified then stays set).
    bool Save();

    int ReadInt(std::string_view section, const char* key, int defaultValue, bool perUser = true) const;
    bool WriteInt(std::string_view section, const char* key, int value, bool perUser = true);
    // The stored text, "" when the key is missing.
    std::string ReadString(std::string_view section, const char* key, bool perUser = true) const;
    // text given: sets the key's text. text null: removes the key (or, with a
    // null key, the whole section); false when it did not exist.
    bool WriteString(std::string_view section, const char* key, const char* text, bool perUser = true);
    // The texts of all children of the section, whatever their names. False
    // when the section does not exist.
    bool ReadStringList(std::string_view section, std::string_view itemName, std::vector<std::string>* out,
                        bool perUser = true) const;
    // Replaces the section's children by one element itemName per value.
    bool WriteStringList(std::string_view section, std::string_view itemName, const std::vector<std::string>& values,
                         bool perUser = true);

    // The element at the element path (names from below the root, e.g.
    // {user, "App-Preference", "lang"}), made with its ancestors when create.
    pugi::xml_node GetNode(const std::vector<std::string>& path, bool create);
    pugi::xml_node FindNode(const std::vector<std::string>& path) const;
    // Sets the node's text, as one CDATA section when it holds < > &. A null
    // text sets the empty text. Characters XML cannot hold become U+FFFD.
    bool SetElementText(pugi::xml_node node, const char* text);

    // Reads and decodes the settings file at path into document. *opened:
    // the file was read or does not exist; *parsed: it held a settings
    // document (root "Settings"). A file that exists but is not a settings
    // document leaves the document empty. False only for a read failure.
    static bool LoadDocument(pugi::xml_document& document, const std::string& path, bool* opened, bool* parsed,
                             Error* error = nullptr);
    // The same from the file's encoded bytes.
    static bool LoadDocumentFromBytes(pugi::xml_document& document, std::string_view encoded);
    // Removes every child of the root except the current user's element.
    void PruneOtherUsers();
    // Appends to target's root the children of the settings file's root that
    // target's root does not hold (by name): the other users' subtrees.
    bool MergeOtherUsers(pugi::xml_document& target);

    bool IsOpened() const { return m_opened; }
    bool IsModified() const { return m_modified; }
    bool IsParsed() const { return m_parsed; }
    const std::string& GetFilePath() const { return m_filePath; }
    const std::string& GetUserElementName() const { return m_userElementName; }
    const Error& GetLastError() const { return m_lastError; }
    // Where the last Save kept an unreadable settings file, "" when none was.
    const std::string& GetKeptDamagedFile() const { return m_keptDamagedFile; }

    // $XDG_CONFIG_HOME/orbica/orbica.cfg, or ~/.config/orbica/orbica.cfg.
    static std::string DefaultSettingsPath();
    // The login name of the process's user, "" when unknown.
    static std::string CurrentUserName();
    // userName with blanks as "_", trimmed; "default_user" when empty; then
    // made a valid element name (other characters XML names cannot hold
    // become "_", and a name that cannot start one gets a "_" in front).
    static std::string MakeUserElementName(std::string_view userName);

    // The document's XML as it is written (before encoding), for tools.
    static std::string SerializeDocument(const pugi::xml_document& document);

private:
    std::vector<std::string> ValuePath(std::string_view section, const char* key, bool perUser) const;
    bool KeepDamagedFile();

    pugi::xml_document m_document;      // the current user's settings while opened
    std::string m_filePath;             // the settings file
    std::string m_userElementName;      // element of the current user
    std::string m_keptDamagedFile;      // where an unreadable file went
    Error m_lastError;                  // the last failure of Open or Save
    bool m_opened = false;              // Open succeeded and Close has not run
    bool m_modified = false;            // a write since the file was last written
    bool m_parsed = false;              // the file held settings at Open
};

// Writes text as UTF-8 bytes to out: U+0000..U+007F one byte, up to U+07FF
// two, up to U+FFFF three, a surrogate pair four; an unpaired surrogate
// becomes U+FFFD. Always true.
bool WriteUtf8ToStream(std::u16string_view text, std::string* out);

} // namespace orbica
