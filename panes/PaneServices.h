// What every pane reaches in the program: the open library (set by the
// main window), the texts of the interface language and the program's
// message boxes.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

#include <initializer_list>
#include <vector>

class CCatalogXmlDoc;

namespace orbica::shell {
class CLibraryController;
}

namespace orbica::panes {

// The open library the panes read and change; null until the main window
// sets it.
void SetPaneLibrary(shell::CLibraryController* controller);
shell::CLibraryController* PaneLibrary();

// The whole of the open library's stream name, read under the library
// lock; empty when there is none, it is empty or larger than maxBytes.
QByteArray ReadLibraryStream(const std::string& name, uint64_t maxBytes);

// String id of the interface language, or fallback when the language has no
// such text. "%s" in the text is replaced by argument when given.
QString PaneText(unsigned id, const char* fallback, const QString& argument = {});

// A tooltip that shows text as it stands: catalogue texts (names, tags,
// comments) are outside input, and a tooltip would take one that looks
// like markup as rich text. Line breaks stay.
QString PlainTooltip(const QString& text);

// text with each "%d" replaced by the next of numbers, in order.
QString FormatNumbers(QString text, std::initializer_list<qint64> numbers);

// A counted noun in the language's singular or plural text: "1 file", "2 files".
struct CountedNoun {
    unsigned singularId;
    const char* singular; // "%d file"
    unsigned pluralId;
    const char* plural;   // "%d files"
};
QString CountText(qint64 count, const CountedNoun& noun);

inline constexpr CountedNoun COUNT_FILES = {602, "%d file", 603, "%d files"};
inline constexpr CountedNoun COUNT_FOLDERS = {604, "%d folder", 605, "%d folders"};
inline constexpr CountedNoun COUNT_ENTRIES = {606, "%d entry", 600, "%d entries"};
inline constexpr CountedNoun COUNT_CATEGORIES = {607, "%d category", 608, "%d categories"};

// The status bar's text for a node of the library tree (kind as in
// CTreePosition): "Entry"; a category's entries; the library's categories
// and entries, or that it is empty. Empty without a document (other than
// for an entry).
QString NodeStatusText(const ::CCatalogXmlDoc* doc, int kind, const std::vector<uint16_t>& categoryPath);
// The library's part of it from counts already made.
QString LibraryStatusText(int64_t categories, int64_t entries);

} // namespace orbica::panes
