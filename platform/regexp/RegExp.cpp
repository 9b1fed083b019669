// The pattern syntax is translated into PCRE2 syntax by a small recursive
// descent parser, then compiled with UTF, DOTALL ("." takes line ends too)
// and DOLLAR_ENDONLY ("$" is the very end of the text):
//
//   ours          PCRE2
//   ( X )         (?: X )
//   { X }         ( X )            groups numbered from 0 here, from 1 there
//   !X            (?! X )          X is one element with its quantifier
//   \0 .. \9      (?:\g{1}) ..     only to a group already closed
//   \a \b \c \d \h \n \q \w \z     the classes of the header, as (?: ... )
//   \X            X, escaped when PCRE2 would give it a meaning
//   [ ... ]       [ ... ] with every member escaped; [] never matches, [^]
//                 matches any character
//   X** X*+ ...   refused (PCRE2 would read possessive forms)
#include "platform/regexp/RegExp.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>

namespace orbica {
namespace {

constexpr size_t MAX_NESTING = 200; // groups inside groups

const char* Abbreviation(char c)
{
    switch (c) {
    case 'a': return "(?:[a-zA-Z0-9])";
    case 'b': return "(?:[ \\t])";
    case 'c': return "(?:[a-zA-Z])";
    case 'd': return "(?:[0-9])";
    case 'h': return "(?:[0-9a-fA-F])";
    case 'n': return "(?:\\r|\\r?\\n)";
    case 'q': return "(?:\"[^\"]*\"|'[^']*')";
    case 'w': return "(?:[a-zA-Z]+)";
    case 'z': return "(?:[0-9]+)";
    default: return nullptr;
    }
}

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

class Translator {
public:
    explicit Translator(std::string_view pattern) : m_pattern(pattern) {}

    Error run(std::string& out, size_t& groupCount)
    {
        parseAlternation();
        if (m_error.ok() && !atEnd())
            fail(peek() == ')' || peek() == '}' ? "closing bracket without an opening one" : "unexpected character");
        if (!m_error.ok())
            return m_error;
        out = std::move(m_out);
        groupCount = m_closed.size();
        return Error();
    }

private:
    bool atEnd() const { return m_position >= m_pattern.size(); }
    char peek() const { return m_pattern[m_position]; }

    void fail(const char* message)
    {
        if (m_error.ok())
            m_error = Error(ErrorCode::InvalidArgument, message, static_cast<int64_t>(m_position));
    }

    // Length of the UTF-8 sequence at m_position (1 for a byte that is no
    // lead byte; PCRE2 then rejects the pattern as not UTF-8).
    size_t characterLength() const
    {
        const auto lead = static_cast<unsigned char>(m_pattern[m_position]);
        size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        return std::min(length, m_pattern.size() - m_position);
    }

    // The character at m_position as a literal of PCRE2, and its code point
    // (for range checks in classes).
    void takeLiteral(std::string& out, char32_t& codePoint)
    {
        const auto c = static_cast<unsigned char>(peek());
        if (c < 0x80) {
            if (!IsAsciiAlnum(c) && c > 0x20)
                out.push_back('\\');
            if (c <= 0x20 && c != ' ') { // controls as \x{..}, safe in any context
                static const char HEX[] = "0123456789abcdef";
                out += "\\x{";
                out.push_back(HEX[c >> 4]);
                out.push_back(HEX[c & 15]);
                out.push_back('}');
            } else {
                out.push_back(static_cast<char>(c));
            }
            codePoint = c;
            ++m_position;
            return;
        }
        const size_t length = characterLength();
        codePoint = length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t i = 1; i < length; ++i)
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(m_pattern[m_position + i]) & 0x3F);
        out.append(m_pattern.substr(m_position, length));
        m_position += length;
    }

    void parseAlternation()
    {
        if (++m_depth > MAX_NESTING) {
            fail("groups nested too deeply");
            return;
        }
        parseSequence();
        while (m_error.ok() && !atEnd() && peek() == '|') {
            m_out.push_back('|');
            ++m_position;
            parseSequence();
        }
        --m_depth;
    }

    void parseSequence()
    {
        while (m_error.ok() && !atEnd()) {
            const char c = peek();
            if (c == '|' || c == ')' || c == '}')
                return;
            parseElement();
        }
    }

    void parseElement()
    {
        const char c = peek();
        if (c == '!') {
            ++m_position;
            if (atEnd() || peek() == '|' || peek() == ')' || peek() == '}') {
                fail("\"!\" with nothing after it");
                return;
            }
            if (++m_depth > MAX_NESTING) {
                fail("groups nested too deeply");
                return;
            }
            m_out += "(?!";
            parseElement();
            m_out.push_back(')');
            --m_depth;
            return;
        }
        if (c == '^' || c == '$') {
            m_out.push_back(c);
            ++m_position;
            return;
        }
        if (c == '*' || c == '+' || c == '?') {
            fail("quantifier with nothing to repeat");
            return;
        }
        parseAtom();
        if (!m_error.ok() || atEnd())
            return;
        const char q = peek();
        if (q != '*' && q != '+' && q != '?')
            return;
        m_out.push_back(q);
        ++m_position;
        if (!atEnd() && peek() == '?') {
            m_out.push_back('?');
            ++m_position;
        }
        if (!atEnd() && (peek() == '*' || peek() == '+' || peek() == '?'))
            fail("quantifier after a quantifier");
    }

    void parseAtom()
    {
        const char c = peek();
        switch (c) {
        case '(':
        case '{': {
            const bool capturing = c == '{';
            const char closer = capturing ? '}' : ')';
            size_t index = 0;
            if (capturing) {
                index = m_closed.size();
                m_closed.push_back(false);
            }
            m_out += capturing ? "(" : "(?:";
            ++m_position;
            parseAlternation();
            if (!m_error.ok())
                return;
            if (atEnd() || peek() != closer) {
                fail(capturing ? "group without its closing \"}\"" : "group without its closing \")\"");
                return;
            }
            ++m_position;
            m_out.push_back(')');
            if (capturing)
                m_closed[index] = true;
            return;
        }
        case '[':
            parseClass();
            return;
        case '.':
            m_out.push_back('.');
            ++m_position;
            return;
        case '\\':
            parseEscape();
            return;
        default: {
            char32_t ignored = 0;
            takeLiteral(m_out, ignored);
            return;
        }
        }
    }

    void parseEscape()
    {
        ++m_position;
        if (atEnd()) {
            fail("pattern ends with \"\\\"");
            return;
        }
        const char c = peek();
        if (c >= '0' && c <= '9') {
            const size_t group = static_cast<size_t>(c - '0');
            if (group >= m_closed.size() || !m_closed[group]) {
                fail("reference to a group that is not closed before it");
                return;
            }
            m_out += "(?:\\g{" + std::to_string(group + 1) + "})";
            ++m_position;
            return;
        }
        if (const char* abbreviation = Abbreviation(c)) {
            m_out += abbreviation;
            ++m_position;
            return;
        }
        char32_t ignored = 0;
        takeLiteral(m_out, ignored);
    }

    void parseClass()
    {
        const size_t start = m_position;
        ++m_position; // "["
        bool negated = false;
        if (!atEnd() && peek() == '^') {
            negated = true;
            ++m_position;
        }
        std::string members;
        bool empty = true;
        while (!atEnd() && peek() != ']') {
            char32_t low = 0;
            if (peek() == '\\') {
                ++m_position;
                if (atEnd())
                    break;
            }
            takeLiteral(members, low);
            empty = false;
            // A range: "-" between two members (a "-" first or last is itself).
            if (m_position + 1 < m_pattern.size() && peek() == '-' && m_pattern[m_position + 1] != ']') {
                ++m_position;
                if (peek() == '\\') {
                    ++m_position;
                    if (atEnd())
                        break;
                }
                char32_t high = 0;
                members.push_back('-');
                takeLiteral(members, high);
                if (high < low) {
                    fail("class range out of order");
                    return;
                }
            }
        }
        if (atEnd()) {
            m_position = start;
            fail("class without its closing \"]\"");
            return;
        }
        ++m_position; // "]"
        if (empty)
            m_out += negated ? "." : "(?!)";
        else
            m_out += (negated ? "[^" : "[") + members + "]";
    }

    std::string_view m_pattern; // the pattern being translated
    size_t m_position = 0;       // next byte of m_pattern
    size_t m_depth = 0;          // nesting of groups and negations
    std::string m_out;           // PCRE2 pattern so far
    std::vector<bool> m_closed;  // per { } group: its "}" has been read
    Error m_error;               // first fault
};

// What one thread needs to run matches: made on the thread's first match and
// freed when the thread ends.
class ThreadMatchState {
public:
    ThreadMatchState()
    {
        m_context = pcre2_match_context_create(nullptr);
        if (m_context) {
            pcre2_set_match_limit(m_context, RegExp::MATCH_LIMIT);
            pcre2_set_depth_limit(m_context, RegExp::DEPTH_LIMIT);
            m_jitStack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
            if (m_jitStack)
                pcre2_jit_stack_assign(m_context, nullptr, m_jitStack);
        }
    }
    ~ThreadMatchState()
    {
        pcre2_match_data_free(m_data);
        pcre2_jit_stack_free(m_jitStack);
        pcre2_match_context_free(m_context);
    }
    ThreadMatchState(const ThreadMatchState&) = delete;
    ThreadMatchState& operator=(const ThreadMatchState&) = delete;

    pcre2_match_context* context() const { return m_context; }

    // Match data with room for at least pairs offset pairs.
    pcre2_match_data* data(uint32_t pairs)
    {
        if (m_data && m_pairs >= pairs)
            return m_data;
        pcre2_match_data_free(m_data);
        m_pairs = std::max<uint32_t>(pairs, 16);
        m_data = pcre2_match_data_create(m_pairs, nullptr);
        if (!m_data)
            m_pairs = 0;
        return m_data;
    }

private:
    pcre2_match_context* m_context = nullptr; // limits and JIT stack
    pcre2_jit_stack* m_jitStack = nullptr;    // stack of JIT-compiled matches
    pcre2_match_data* m_data = nullptr;       // offsets of the last match
    uint32_t m_pairs = 0;                     // offset pairs m_data holds
};

ThreadMatchState& MatchState()
{
    thread_local ThreadMatchState state;
    return state;
}

} // namespace

struct RegExp::Code {
    pcre2_code* code = nullptr;
    ~Code() { pcre2_code_free(code); }
};

std::string_view RegExpMatch::groupText(size_t index) const
{
    const Span& span = m_groups.at(index);
    return span.matched ? m_text.substr(span.offset, span.length) : std::string_view();
}

std::string_view RegExpMatch::wholeText() const
{
    return m_whole.matched ? m_text.substr(m_whole.offset, m_whole.length) : std::string_view();
}

RegExp::RegExp() = default;
RegExp::~RegExp() = default;
RegExp::RegExp(RegExp&&) noexcept = default;
RegExp& RegExp::operator=(RegExp&&) noexcept = default;

Error RegExp::TranslatePattern(std::string_view pattern, std::string& out, size_t* groupCount)
{
    out.clear();
    size_t groups = 0;
    Error error = Translator(pattern).run(out, groups);
    if (groupCount)
        *groupCount = error.ok() ? groups : 0;
    return error;
}

Error RegExp::Parse(std::string_view pattern, bool caseSensitive)
{
    m_code.reset();
    m_pattern.assign(pattern);
    m_translated.clear();
    m_groupCount = 0;
    size_t groups = 0;
    std::string translated;
    if (Error error = TranslatePattern(pattern, translated, &groups))
        return error;

    uint32_t options = PCRE2_UTF | PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF
        | PCRE2_NEVER_BACKSLASH_C;
    if (!caseSensitive)
        options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                                     options, &errorCode, &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        return Error(ErrorCode::InvalidArgument,
                     std::string("pattern does not compile: ") + reinterpret_cast<const char*>(message));
    }
    // Without JIT support (or memory for it) the interpreter runs the match.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    m_code = std::make_unique<Code>();
    m_code->code = code;
    m_translated = std::move(translated);
    m_groupCount = groups;
    return Error();
}

bool RegExp::Match(std::string_view text, RegExpMatch* match) const
{
    if (match) {
        *match = RegExpMatch();
        match->m_text = text;
    }
    if (!m_code)
        return false;
    ThreadMatchState& state = MatchState();
    pcre2_match_data* data = state.data(static_cast<uint32_t>(m_groupCount + 1));
    if (!data)
        return false;
    const int result = pcre2_match(m_code->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                                   data, state.context());
    if (result <= 0) // no match, a limit reached, or (0) too few pairs
        return false;
    if (!match)
        return true;
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data);
    const uint32_t pairs = pcre2_get_ovector_count(data);
    auto span = [&](uint32_t pair) {
        RegExpMatch::Span s;
        if (pair < static_cast<uint32_t>(result) && pair < pairs && offsets[2 * pair] != PCRE2_UNSET) {
            s.offset = offsets[2 * pair];
            s.length = offsets[2 * pair + 1] - offsets[2 * pair];
            s.matched = true;
        }
        return s;
    };
    match->m_whole = span(0);
    match->m_groups.reserve(m_groupCount);
    for (size_t i = 0; i < m_groupCount; ++i)
        match->m_groups.push_back(span(static_cast<uint32_t>(i + 1)));
    return true;
}

} // namespace orbica
