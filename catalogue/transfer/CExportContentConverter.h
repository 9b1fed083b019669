// Turns an entry's content document into the "file" elements of the XML
// export: one "file" per file (or audio track) with its name, its folder
// path and its values under long, readable names. Folders, the document's
// root and the bookkeeping elements are dropped.
//
// The export feeds it the events of one content stream at a time (ParseSax)
// after setting the entry state (location, audio flag, track count). A stop
// flag set by another thread ends the parse at the next callback; the
// "file" element it had started is left open, and CloseOpenFile() ends it so
// that the output stays well-formed.
//
// Invariants:
//  1. m_folders holds the names of the open folders, outermost first.
//  2. m_fileOpen is true exactly while a "file" element it started is open
//     in the output.
#pragma once

#include "catalogue/CSAXContentHandlerBase.h"
#include "platform/regexp/RegExp.h"

#include <atomic>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CExportContentConverter final : public CSAXContentHandlerBase {
public:
    CExportContentConverter();

    // masks: type filter masks ("*.mp3"), none for no filter. output: where
    // the elements go. The stop flag may be null.
    void Init(const std::vector<std::string>& masks, const std::atomic<bool>* stopFlag,
              orbica::xml::SaxContentHandler* output);

    // Entry state, set before each parse.
    std::string location;  // the entry's location, empty for audio discs
    bool audio = false;    // the first files of the document are tracks
    int trackCount = -1;   // the number of tracks, -1 when none

    // Ends a "file" element left open by a stopped parse.
    void CloseOpenFile();

    bool startDocument() override;
    bool startElement(std::string_view namespaceUri, std::string_view localName, std::string_view qName,
                      const orbica::xml::SaxAttributes& attributes) override;
    bool endElement(std::string_view namespaceUri, std::string_view localName, std::string_view qName) override;
    bool characters(std::string_view text) override;
    bool startPrefixMapping(std::string_view, std::string_view) override { return !Stopped(); }
    bool endPrefixMapping(std::string_view) override { return !Stopped(); }
    bool ignorableWhitespace(std::string_view) override { return !Stopped(); }
    bool processingInstruction(std::string_view, std::string_view) override { return !Stopped(); }
    bool skippedEntity(std::string_view) override { return !Stopped(); }

    // The long name of a short one, empty when it has none.
    static std::string_view LongName(std::string_view shortName);
    // The 56 (short, long) pairs in table order.
    static const std::vector<std::pair<std::string_view, std::string_view>>& NameTable();

private:
    enum class ElementKind { None, Folder, File };
    bool Stopped() const { return m_stopFlag && m_stopFlag->load(std::memory_order_relaxed); }
    void BuildFolderPath(std::string& path) const;
    // The text as written for the element: the text itself, or its new form in scratch.
    std::string_view FormatValue(std::string_view name, std::string_view text, bool track, std::string& scratch) const;
    void StartFile();

    const std::atomic<bool>* m_stopFlag = nullptr;
    orbica::xml::SaxContentHandler* m_output = nullptr;
    orbica::RegExp m_mask;
    bool m_filterActive = false;
    int m_fileIndex = 0;            // files seen while audio is set
    bool m_currentIsTrack = false;  // the current file is an audio track
    std::string m_text;             // character data since the last end of an element
    std::string m_path;             // reused for every file's folder path
    std::string m_value;            // reused for every formatted value
    std::string m_partFolder;       // "e2": where a continuation part begins
    std::vector<std::string> m_folders;
    bool m_fileOpen = false;
    ElementKind m_kind = ElementKind::None;
};
