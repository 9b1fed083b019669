// The text value of the media records: UTF-8, and either null (never
// assigned) or holding a string, possibly empty. Readers and callers treat
// null and empty alike; the difference is kept because a fresh audio record
// leaves two of its texts null while the others start empty.
#pragma once

#include <string>
#include <string_view>
#include <utility>

class MediaText {
public:
    MediaText() = default; // null
    MediaText(std::string text) : m_text(std::move(text)), m_isNull(false) {}
    MediaText(std::string_view text) : m_text(text), m_isNull(false) {}
    MediaText(const char* text) : m_text(text ? text : ""), m_isNull(false) {}

    MediaText& operator=(std::string text)
    {
        m_text = std::move(text);
        m_isNull = false;
        return *this;
    }
    MediaText& operator=(std::string_view text) { return *this = std::string(text); }
    MediaText& operator=(const char* text) { return *this = std::string(text ? text : ""); }

    bool isNull() const { return m_isNull; }
    // True for null and for "".
    bool empty() const { return m_text.empty(); }
    const std::string& str() const { return m_text; }
    operator const std::string&() const { return m_text; }
    const char* c_str() const { return m_text.c_str(); }

    // Back to the null state.
    void setNull()
    {
        m_text.clear();
        m_isNull = true;
    }

    friend bool operator==(const MediaText& a, const MediaText& b) { return a.m_text == b.m_text; }
    friend bool operator==(const MediaText& a, const std::string& b) { return a.m_text == b; }
    friend bool operator==(const MediaText& a, std::string_view b) { return a.m_text == b; }
    friend bool operator==(const MediaText& a, const char* b) { return a.m_text == std::string_view(b ? b : ""); }

private:
    std::string m_text;   // the value, UTF-8; "" while null
    bool m_isNull = true; // never assigned
};
