#include "catalogue/settings/CSettingsStore.h"

#include "catalogue/CTextCodec.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/RegularFile.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlText.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orbica {

namespace {

constexpr const char* DATATYPE_ATTRIBUTE = "dt:dt";
constexpr const char* DATATYPE_DECLARATION = "xmlns:dt";
constexpr const char* INT_TYPE = "int";

std::string EncodeSettingsText(std::string_view xml)
{
    return CTextCodec(CTextCodec::MODE_SYMBOLS, CTextCodec::SETTINGS_KEY).Encode(xml);
}

std::string DecodeSettingsText(std::string_view symbols)
{
    return CTextCodec(CTextCodec::MODE_SYMBOLS, CTextCodec::SETTINGS_KEY).Decode(symbols);
}

// An element name we accept for sections, keys and items: a valid XML name
// without a namespace prefix (an undeclared prefix would make the file
// unreadable as namespaced XML).
bool IsSettingsName(std::string_view name)
{
    return !name.empty() && name.find(':') == std::string_view::npos && orbica::xml::IsValidXmlName(name);
}

pugi::xml_node FindChildElement(const pugi::xml_node& parent, std::string_view name)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && name == child.name())
            return child;
    return {};
}

// Creates every missing folder of path's parent (mode 0700 for new ones).
bool MakeParentFolders(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    std::string folder = path.substr(0, slash);
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            std::string part = folder.substr(0, i);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

bool FileExists(const std::string& path, bool* empty)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    *empty = S_ISREG(info.st_mode) && info.st_size == 0;
    return true;
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

CSettingsStore::CSettingsStore() : CSettingsStore(DefaultSettingsPath(), CurrentUserName()) {}

CSettingsStore::CSettingsStore(std::string filePath, std::string_view userName)
    : m_filePath(std::move(filePath)), m_userElementName(MakeUserElementName(userName))
{
}

CSettingsStore::~CSettingsStore() = default;

std::string CSettingsStore::DefaultSettingsPath()
{
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        base = config;
    else
        base = HomeFolder() + "/.config";
    return base + "/orbica/" + std::string(SETTINGS_FILE_NAME);
}

std::string CSettingsStore::CurrentUserName()
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    for (const char* variable : {"USER", "LOGNAME"})
        if (const char* name = std::getenv(variable); name && *name)
            return name;
    return {};
}

std::string CSettingsStore::MakeUserElementName(std::string_view userName)
{
    std::string name(userName);
    for (char& c : name)
        if (c == ' ')
            c = '_';
    name = std::string(orbica::xml::TrimXmlSpace(name));
    if (name.empty())
        return std::string(DEFAULT_USER);
    if (IsSettingsName(name))
        return name;
    // Keep what a name can hold, character by character; bytes of non-ASCII
    // characters are name characters when the text is valid UTF-8.
    std::string clean = orbica::xml::SanitizeXmlText(name);
    for (char& c : clean) {
        unsigned char u = static_cast<unsigned char>(c);
        bool nameChar = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.';
        if (!nameChar)
            c = '_';
    }
    if (!IsSettingsName(clean))
        clean.insert(0, "_");
    return IsSettingsName(clean) ? clean : std::string(DEFAULT_USER);
}

bool CSettingsStore::LoadDocumentFromBytes(pugi::xml_document& document, std::string_view encoded)
{
    document.reset();
    if (encoded.empty())
        return false;
    std::string xml = DecodeSettingsText(encoded);
    if (orbica::xml::ParseXml(document, xml)) {
        document.reset();
        return false;
    }
    if (std::string_view(document.document_element().name()) != ROOT_ELEMENT) {
        document.reset();
        return false;
    }
    return true;
}

bool CSettingsStore::LoadDocument(pugi::xml_document& document, const std::string& path, bool* opened, bool* parsed,
                                  Error* error)
{
    document.reset();
    if (parsed)
        *parsed = false;
    bool empty = false;
    if (!FileExists(path, &empty)) {
        if (opened)
            *opened = true;
        return true;
    }
    std::vector<uint8_t> bytes;
    Error readError = RegularFile::ReadAll(path, bytes, MAX_FILE_BYTES);
    if (readError && readError.code != ErrorCode::OutOfMemory) {
        if (opened)
            *opened = false;
        if (error)
            *error = Error(readError.code, path + ": " + readError.message);
        return false;
    }
    if (opened)
        *opened = true;
    bool ok = !readError && LoadDocumentFromBytes(
                                document, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (parsed)
        *parsed = ok;
    return true;
}

namespace {

// Gives from the name to: never replaces a file already called to (EEXIST).
int RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::link(from.c_str(), to.c_str()) == 0)
        return ::unlink(from.c_str()) == 0 ? 0 : errno;
    const int linkError = errno;
    if (linkError == EEXIST)
        return linkError;
    // A file system without hard links: rename after a check, the best it allows.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

constexpr int MAX_KEPT_COPIES = 1000; // ".bad" .. ".bad.999"

} // namespace

bool CSettingsStore::KeepDamagedFile()
{
    // Every earlier kept copy stays: the first free name of ".bad",
    // ".bad.1", ".bad.2", ... is used.
    const std::string base = m_filePath + std::string(DAMAGED_SUFFIX);
    for (int n = 0; n < MAX_KEPT_COPIES; ++n) {
        std::string kept = n == 0 ? base : base + "." + std::to_string(n);
        const int error = RenameWithoutReplacing(m_filePath, kept);
        if (error == EEXIST)
            continue;
        if (error != 0) {
            m_lastError = Error::FromErrno(error, "keeping the unreadable settings file as " + kept);
            return false;
        }
        (void)AtomicFileWriter::SyncParentFolder(kept); // the copy is kept whether or not the folder syncs
        m_keptDamagedFile = kept;
        return true;
    }
    m_lastError = Error(ErrorCode::AlreadyExists, "keeping the unreadable settings file " + m_filePath +
                                                      ": every name up to " + base + "." +
                                                      std::to_string(MAX_KEPT_COPIES - 1) + " is taken");
    return false;
}

bool CSettingsStore::Open()
{
    m_document.reset();
    m_opened = false;
    m_modified = false;
    m_parsed = false;
    m_keptDamagedFile.clear();
    m_lastError = {};
    bool opened = false;
    bool parsed = false;
    if (!LoadDocument(m_document, m_filePath, &opened, &parsed, &m_lastError))
        return false;
    // A file that holds no settings is left where it is until a save would
    // replace it (MergeOtherUsers keeps it aside then): reading moves nothing.
    m_opened = opened;
    m_parsed = parsed;
    if (parsed)
        PruneOtherUsers();
    return m_opened;
}

void CSettingsStore::Close()
{
    if (m_modified && m_opened)
        Save();
    m_opened = false;
    m_document.reset();
}

void CSettingsStore::PruneOtherUsers()
{
    pugi::xml_node root = m_document.document_element();
    for (pugi::xml_node child = root.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (child.type() != pugi::node_element || m_userElementName != child.name())
            root.remove_child(child);
        child = next;
    }
}

bool CSettingsStore::MergeOtherUsers(pugi::xml_document& target)
{
    pugi::xml_document file;
    bool opened = false;
    bool parsed = false;
    if (!LoadDocument(file, m_filePath, &opened, &parsed, &m_lastError))
        return false;
    bool empty = false;
    if (!parsed) {
        // The unreadable file is about to be replaced: keep it first, and
        // when it cannot be kept, replace nothing.
        if (FileExists(m_filePath, &empty) && !empty)
            return KeepDamagedFile();
        return true;
    }
    pugi::xml_node targetRoot = target.document_element();
    for (pugi::xml_node child = file.document_element().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || FindChildElement(targetRoot, child.name()))
            continue;
        targetRoot.append_copy(child);
    }
    return true;
}

std::string CSettingsStore::SerializeDocument(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

bool CSettingsStore::Save()
{
    if (!m_modified || !m_opened)
        return false;
    pugi::xml_document output;
    if (pugi::xml_node root = m_document.document_element())
        output.append_copy(root);
    else
        output.append_child(std::string(ROOT_ELEMENT).c_str());
    if (!MergeOtherUsers(output))
        return false; // the file on disk stays as it is

    std::string encoded = EncodeSettingsText(SerializeDocument(output));
    if (!MakeParentFolders(m_filePath)) {
        m_lastError = Error::FromErrno(errno, "creating the folder of " + m_filePath);
        return false;
    }
    Error error = AtomicFileWriter::WriteFile(m_filePath, encoded);
    if (error) {
        m_lastError = error;
        return false;
    }
    m_modified = false;
    return !encoded.empty();
}

std::vector<std::string> CSettingsStore::ValuePath(std::string_view section, const char* key, bool perUser) const
{
    std::vector<std::string> path;
    if (perUser)
        path.push_back(m_userElementName);
    size_t start = 0;
    while (start <= section.size()) {
        size_t slash = section.find('/', start);
        std::string_view part = section.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        path.emplace_back(part);
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    if (key)
        path.emplace_back(key);
    return path;
}

pugi::xml_node CSettingsStore::FindNode(const std::vector<std::string>& path) const
{
    if (!m_opened || path.empty())
        return {};
    pugi::xml_node node = m_document.document_element();
    if (!node)
        return {};
    for (const std::string& name : path) {
        node = FindChildElement(node, name);
        if (!node)
            return {};
    }
    return node;
}

pugi::xml_node CSettingsStore::GetNode(const std::vector<std::string>& path, bool create)
{
    pugi::xml_node found = FindNode(path);
    if (found || !create || !m_opened || path.empty())
        return found;
    for (const std::string& name : path)
        if (!IsSettingsName(name))
            return {};
    pugi::xml_node node = m_document.document_element();
    if (!node)
        node = m_document.append_child(std::string(ROOT_ELEMENT).c_str());
    for (const std::string& name : path) {
        pugi::xml_node child = FindChildElement(node, name);
        if (!child)
            child = node.append_child(name.c_str());
        if (!child)
            return {};
        node = child;
    }
    return node;
}

bool CSettingsStore::SetElementText(pugi::xml_node node, const char* text)
{
    if (node.type() != pugi::node_element)
        return false;
    std::string clean = orbica::xml::SanitizeXmlText(text ? text : "");
    return orbica::xml::SetText(node, clean, orbica::xml::TextNeedsCdata(clean));
}

int CSettingsStore::ReadInt(std::string_view section, const char* key, int defaultValue, bool perUser) const
{
    pugi::xml_node node = FindNode(ValuePath(section, key, perUser));
    if (!node)
        return defaultValue;
    std::string text(orbica::xml::TrimXmlSpace(orbica::xml::TextOf(node)));
    int value = 0;
    const char* begin = text.data();
    if (!text.empty() && text[0] == '+')
        ++begin;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return defaultValue;
    return value;
}

bool CSettingsStore::WriteInt(std::string_view section, const char* key, int value, bool perUser)
{
    pugi::xml_node node = GetNode(ValuePath(section, key, perUser), true);
    if (!node)
        return false;
    if (!node.attribute(DATATYPE_DECLARATION))
        node.append_attribute(DATATYPE_DECLARATION) = std::string(DATATYPES_NAMESPACE).c_str();
    if (!node.attribute(DATATYPE_ATTRIBUTE))
        node.append_attribute(DATATYPE_ATTRIBUTE) = INT_TYPE;
    else
        node.attribute(DATATYPE_ATTRIBUTE) = INT_TYPE;
    if (!orbica::xml::SetText(node, std::to_string(value), false))
        return false;
    m_modified = true;
    return true;
}

std::string CSettingsStore::ReadString(std::string_view section, const char* key, bool perUser) const
{
    pugi::xml_node node = FindNode(ValuePath(section, key, perUser));
    return node ? orbica::xml::TextOf(node) : std::string();
}

bool CSettingsStore::WriteString(std::string_view section, const char* key, const char* text, bool perUser)
{
    std::vector<std::string> path = ValuePath(section, key, perUser);
    if (!text) {
        pugi::xml_node node = FindNode(path);
        if (!node)
            return false;
        node.parent().remove_child(node);
        m_modified = true;
        return true;
    }
    pugi::xml_node node = GetNode(path, true);
    if (!node || !SetElementText(node, text))
        return false;
    m_modified = true;
    return true;
}

bool CSettingsStore::ReadStringList(std::string_view section, std::string_view itemName, std::vector<std::string>* out,
                                    bool perUser) const
{
    out->clear();
    pugi::xml_node node = FindNode(ValuePath(section, nullptr, perUser));
    if (!node)
        return false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            out->push_back(orbica::xml::TextOf(child));
    return true;
}

bool CSettingsStore::WriteStringList(std::string_view section, std::string_view itemName,
                                     const std::vector<std::string>& values, bool perUser)
{
    if (!IsSettingsName(itemName))
        return false;
    pugi::xml_node node = GetNode(ValuePath(section, nullptr, perUser), true);
    if (!node)
        return false;
    while (node.first_child())
        node.remove_child(node.first_child());
    std::string name(itemName);
    for (const std::string& value : values) {
        pugi::xml_node item = node.append_child(name.c_str());
        if (!item || !SetElementText(item, value.c_str()))
            return false;
    }
    m_modified = true;
    return true;
}

bool WriteUtf8ToStream(std::u16string_view text, std::string* out)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out->push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (c >> 6)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | (c >> 12)));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | (c >> 18)));
            out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

} // namespace orbica
