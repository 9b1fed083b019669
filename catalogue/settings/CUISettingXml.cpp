/*
 * Loads one XML document at construction and answers text and column queries from it. The
 * constructors settle on a path and hand it to Load, which fills the document or records an error;
 * the queries then run XPath over the document in memory without touching the file again. After a
 * failed read the document is empty, so the queries find nothing. The default language is shared
 * by the whole process and guarded by a mutex; it has to be set before an object built without a
 * code can pick it up.
 */
#include "catalogue/settings/CUISettingXml.h"

#include "catalogue/ResourceFolder.h"
#include "platform/core/RegularFile.h"
#include "platform/xml/XPath.h"
#include "platform/xml/XmlDocument.h"

#include <sys/stat.h>

#include <mutex>

namespace orbica {

namespace {

constexpr uint64_t MAX_UI_SETTINGS_BYTES = 16ull << 20;

bool IsFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts; a folder or a missing path
    // gives false.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The C library's integer reading: leading blanks, sign, digits; 0 when none.
int LeadingInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    // The sign is noted before it is skipped: " -12px" gives -12, "+7" gives 7 and "px" gives 0.
    bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < 1000000000)
            value = value * 10 + (text[i] - '0');
    return static_cast<int>(negative ? -value : value);
}

std::mutex& InterfaceLanguageMutex()
{
    // Built at the first call, so the language can be set even while other statics are still being
    // initialised.
    static std::mutex mutex;
    return mutex;
}

std::string& InterfaceLanguage()
{
    static std::string code; // guarded by InterfaceLanguageMutex
    return code;
}

} // namespace

void CUISettingXml::SetInterfaceLanguage(std::string languageCode)
{
    std::lock_guard<std::mutex> guard(InterfaceLanguageMutex());
    InterfaceLanguage() = std::move(languageCode);
}

CUISettingXml::CUISettingXml(std::string_view requestedCode)
{
    std::string languageCode(requestedCode);
    if (languageCode.empty()) {
        // The language is copied under the lock, so a switch in another thread cannot change the
        // code while the path is built from it.
        std::lock_guard<std::mutex> guard(InterfaceLanguageMutex());
        languageCode = InterfaceLanguage();
    }
    std::string folder = FindResourceFolder();
    std::string path;
    // The code becomes a single folder name below "lang"; one that holds a slash or ".." is passed
    // over and the general file is used.
    if (!languageCode.empty() && languageCode.find('/') == std::string::npos &&
        languageCode.find("..") == std::string::npos) {
        std::string localised = folder + "/lang/" + languageCode + "/" + std::string(FILE_NAME);
        if (IsFile(localised))
            path = localised;
    }
    // There is no test here: if this file is missing too, Load records the read error.
    if (path.empty())
        path = folder + "/uiassets/" + std::string(FILE_NAME);
    Load(path);
}

// The empty tag type keeps this constructor apart from the one that takes a language code.
CUISettingXml::CUISettingXml(FromPath, const std::string& path) { Load(path); }

CUISettingXml CUISettingXml::FromFile(const std::string& path) { return CUISettingXml(FromPath{}, path); }

CUISettingXml::~CUISettingXml() = default;
CUISettingXml::CUISettingXml(CUISettingXml&&) noexcept = default;
CUISettingXml& CUISettingXml::operator=(CUISettingXml&&) noexcept = default;

void CUISettingXml::Load(const std::string& path)
{
    // Set before reading, so GetPath names the file even when loading fails.
    m_path = path;
    std::vector<uint8_t> bytes;
    Error error = RegularFile::ReadAll(path, bytes, MAX_UI_SETTINGS_BYTES);
    if (error) {
        m_loadError = Error(error.code, path + ": " + error.message);
        return;
    }
    error = orbica::xml::ParseXml(m_document,
                                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (error)
        m_loadError = Error(error.code, path + ": " + error.message, error.offset);
}

bool CUISettingXml::GetTextList(std::string_view xpath, std::vector<std::string>* out) const
{
    Error error;
    pugi::xpath_node_set nodes = orbica::xml::SelectNodes(m_document, xpath, nullptr, &error);
    if (error)
        return false;
    // XPath can select attributes as well as elements. For an attribute node() is empty, and the
    // attribute's value is taken instead.
    for (const pugi::xpath_node& node : nodes)
        out->push_back(node.node() ? orbica::xml::TextOf(node.node()) : std::string(node.attribute().value()));
    return true;
}

bool CUISettingXml::GetToolBarTexts(std::vector<std::string>* out) const
{
    GetTextList("//ToolBarTexts/t1", out);
    return true;
}

bool CUISettingXml::GetChildText(const pugi::xml_node& node, std::string_view name, std::string* out)
{
    // Looks at direct children, not deeper ones, and the first match ends the search.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && name == child.name()) {
            *out = orbica::xml::TextOf(child);
            return true;
        }
    }
    return false;
}

bool CUISettingXml::GetListColumns(std::string_view viewKey, std::vector<ListColumnDef>* out) const
{
    // The view key is matched as a value, never pasted into an expression.
    orbica::xml::XPathVariables variables;
    variables.set("view", viewKey);
    Error error;
    // The view's element may stand at any depth; if several bear the same name, their columns are
    // appended one after another.
    pugi::xpath_node_set nodes = orbica::xml::SelectNodes(m_document, "//*[name() = $view]/col", &variables, &error);
    if (error)
        return false;
    for (const pugi::xpath_node& selected : nodes) {
        pugi::xml_node column = selected.node();
        ListColumnDef definition;
        std::string text;
        // A column without "cn" is still appended, with an empty heading, so the positions in out
        // follow those in the file.
        GetChildText(column, "cn", &definition.heading);
        if (GetChildText(column, "ca", &text))
            definition.format = LeadingInteger(text);
        text.clear();
        if (GetChildText(column, "cw", &text))
            definition.width = LeadingInteger(text);
        out->push_back(std::move(definition));
    }
    return true;
}

} // namespace orbica
