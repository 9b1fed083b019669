// The language-dependent texts and list layouts of the user interface, read
// from "UISetting.XML": toolbar texts, the name tables (field names, media
// types, exposure programs) and the column sets of the list views.
//
// Shape of the file that the queries expect:
//   ToolBarTexts with one "t1" per toolbar button, in button order;
//   UIGeneralXMLNameDesc, UICDPartXMLFullNames, ArchivePartXMLFullNames,
//   MediaTypes, ExposurePrograms with one "n" per name, in code order;
//   for each list view an element named by its key holding one "col" per
//   column with "cn" (heading), "ca" (alignment) and "cw" (width).
//
// Build one, ask, and drop it: the file is read again each time, so that a
// change of the interface language shows at the next question.
#pragma once

#include "platform/core/Error.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace orbica {

// One list-view column.
struct ListColumnDef {
    std::string heading; // "cn"
    int format = 0;      // "ca": 0 left, 1 right, 2 centre
    int width = 0;       // "cw": pixels
};

class CUISettingXml {
public:
    static constexpr std::string_view FILE_NAME = "UISetting.XML";

    // Reads the file of the interface language languageCode
    // (<resources>/lang/<code>/UISetting.XML) when there is one, else the
    // program's own <resources>/uiassets/UISetting.XML. Without a code, the
    // language set by SetInterfaceLanguage.
    explicit CUISettingXml(std::string_view languageCode = {});
    // The language of the interface, for readers built without a code (the
    // panes' column headings follow a language switch); empty: none.
    static void SetInterfaceLanguage(std::string languageCode);
    // Reads the file at path.
    static CUISettingXml FromFile(const std::string& path);
    virtual ~CUISettingXml();
    CUISettingXml(CUISettingXml&&) noexcept;
    CUISettingXml& operator=(CUISettingXml&&) noexcept;

    // Ok when the file was read; otherwise what the user should be told
    // (the parser's reason). Every query then gives nothing.
    const Error& GetLoadError() const { return m_loadError; }
    const std::string& GetPath() const { return m_path; }

    // Appends the text of every node the XPath selects, in document order.
    // False when the expression fails; a selection of nothing is true.
    bool GetTextList(std::string_view xpath, std::vector<std::string>* out) const;
    // GetTextList("//ToolBarTexts/t1").
    bool GetToolBarTexts(std::vector<std::string>* out) const;
    // The text of node's first child element called name; false (out
    // unchanged) when there is none.
    static bool GetChildText(const pugi::xml_node& node, std::string_view name, std::string* out);
    // Appends one column per "col" of the view viewKey; a view without an
    // element appends nothing and is true. Non-numeric "ca" and "cw" give 0.
    bool GetListColumns(std::string_view viewKey, std::vector<ListColumnDef>* out) const;

private:
    struct FromPath {};
    CUISettingXml(FromPath, const std::string& path);
    void Load(const std::string& path);

    pugi::xml_document m_document; // empty when the file could not be read
    std::string m_path;            // the file read
    Error m_loadError;             // why it could not be read
};

} // namespace orbica
