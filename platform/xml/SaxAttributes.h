// The attributes of one start tag, as handed to SaxContentHandler::startElement.
//
// SaxAttributes is the read-only view a handler sees; SaxAttributeList is the
// list readers fill and writers' callers build ("dt:dt" = "number"). Values
// are plain UTF-8 text without any escaping.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbica::xml {

struct SaxAttribute {
    std::string namespaceUri; // resolved by readers; may be empty for writers
    std::string localName;    // resolved by readers; may be empty for writers
    std::string qName;        // the name as written: "g", "xmlns:dt", "dt:dt"
    std::string value;        // the value, references resolved
};

class SaxAttributes {
public:
    virtual ~SaxAttributes() = default;
    virtual size_t length() const = 0;
    // The attribute at index < length().
    virtual const SaxAttribute& at(size_t index) const = 0;

    // The value of the first attribute whose qualified name is qName.
    std::optional<std::string_view> value(std::string_view qName) const
    {
        for (size_t i = 0; i < length(); ++i)
            if (at(i).qName == qName)
                return std::string_view(at(i).value);
        return std::nullopt;
    }
};

class SaxAttributeList final : public SaxAttributes {
public:
    size_t length() const override { return m_count; }
    const SaxAttribute& at(size_t index) const override { return m_items[index]; }

    // Appends one attribute (the shape of the SAX writer's attribute list;
    // the type argument of that list has no meaning here and is left out).
    void addAttribute(std::string_view namespaceUri, std::string_view localName, std::string_view qName,
                      std::string_view value)
    {
        if (m_count == m_items.size())
            m_items.emplace_back();
        SaxAttribute& item = m_items[m_count++];
        item.namespaceUri.assign(namespaceUri);
        item.localName.assign(localName);
        item.qName.assign(qName);
        item.value.assign(value);
    }
    void addAttribute(std::string_view qName, std::string_view value) { addAttribute({}, {}, qName, value); }

    // Empties the list; the strings keep their storage for the next element.
    void clear() { m_count = 0; }

private:
    std::vector<SaxAttribute> m_items; // [0, m_count) are in use
    size_t m_count = 0;
};

} // namespace orbica::xml
