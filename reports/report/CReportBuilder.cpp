/*
 * Writes one XML report of an open catalogue, walking from the library's categories down to their
 * entries and the files or tracks inside them. Build checks its preconditions, takes the library
 * lock and creates a Run, which carries the writer, the storage and the counters through the whole
 * walk. For each category, Run writes the category's own fields and then, entry by entry, a file
 * part and an audio part, loading an entry's content document from storage only when a chosen
 * field needs it. The summary comes last because it uses counts gathered on the way. The stop flag
 * is polled between steps, and a stopped build leaves its elements open.
 */
#include "reports/report/CReportBuilder.h"

#include "Coverlink/LibraryUrl.h"
#include "catalogue/FileHelpers.h"
#include "catalogue/TextHelpers.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/xml/SaxAttributes.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlWriter.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>

namespace orbica::report {

namespace {

using xml::XmlValueType;

// Largest content document a report loads.
constexpr uint64_t MAX_CONTENT_BYTES = 256ull * 1024 * 1024;

// Cuts spaces, tabs and line breaks from both ends and keeps those inside. A text of blanks alone
// gives an empty string; it has to be caught before substr, which throws when its start is npos.
std::string Trim(std::string text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The trimmed text of node's child element name (in any namespace), "" when missing.
std::string ChildText(const pugi::xml_node& node, const char* name)
{
    return Trim(xml::TextOf(node.child(name)));
}

// A file or folder name as the file system gave it: blanks at its ends are
// part of it (a name may even be a single blank).
std::string NameText(const pugi::xml_node& node) { return xml::TextOf(node.child("c")); }

// Formats an amount in hundredths with a point and two decimals, whatever the locale: 1234 gives
// "12.34" and -5 gives "-0.05". The sign is written separately because -5 / 100 is 0 and would
// lose it.
std::string Cents(int64_t cents)
{
    char text[48];
    const char* sign = cents < 0 ? "-" : "";
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive
    // counterpart does not fit in int64_t; a plain -cents would be undefined there.
    const uint64_t magnitude = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%02" PRIu64, sign, magnitude / 100, magnitude % 100);
    return text;
}

// Matches by local name and namespace together, so the prefix used in the content document does
// not matter and an element of the same name from another namespace is passed over.
bool IsContentElement(const pugi::xml_node& node, std::string_view localName)
{
    return node.type() == pugi::node_element && xml::LocalNameOf(node.name()) == localName &&
           xml::NamespaceUriOf(node) == xml::CONTENT_NAMESPACE;
}

} // namespace

// One build: the writer, the stop flag and the counters.
struct CReportBuilder::Run {
    // Build fills the fields from owner to attributes by position, so their order here must match
    // the initialiser there.
    const CReportBuilder& owner;
    const std::atomic<bool>* stop;
    xml::XmlWriter& writer;
    const CCatalogXmlDoc& doc;
    storage::Storage storage;
    // One list shared by all methods of the run. Each user clears it once its element is started,
    // or before returning, so that no attribute leaks into the next element; new code must do the
    // same.
    xml::SaxAttributeList attributes;
    int64_t categoryCount = 0;
    int64_t entryCount = 0;
    // Names of entries whose content could not be loaded; null when the caller does not want them.
    std::vector<std::string>* unreadable = nullptr;

    // Relaxed order is enough because the flag carries no other data with it: a change only has to
    // be noticed at one of the next polls.
    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
    const ReportLevelChoice& level(ReportLevel l) const { return owner.m_choices[l]; }
    const std::string& name(ReportLevel l, size_t i) const { return owner.m_names.field(l, i); }
    bool ok() const { return writer.ok(); }

    // Looks the code up as an index into the media type names. An empty code counts as 0, the
    // first name; a code outside the list, negative ones included, is shown as its plain number.
    std::string MediaTypeName(const std::string& codeText) const
    {
        const int code = codeText.empty() ? 0 : library::ParseCInteger(codeText);
        const auto& names = owner.m_texts.mediaTypeNames;
        if (code >= 0 && static_cast<size_t>(code) < names.size())
            return names[static_cast<size_t>(code)];
        return std::to_string(code);
    }

    void DateElement(const std::string& elementName, const std::string& hexTime)
    {
        // A missing date still gets its element, empty and without datenum and timenum, so the
        // date column stays present for the entry.
        if (hexTime.empty()) {
            writer.typedElement(elementName, "");
            return;
        }
        int64_t seconds = 0;
        ParseDateTime(hexTime, &seconds);
        const SystemTime time = SystemTimeFromSeconds(seconds, true);
        std::string iso;
        FormatDateTime(time, false, iso);
        // A sort key, not a count of days: every month is given 31 places, so a later date always
        // has the larger number. 15 March 2024 gives (2024 * 12 + 3) * 31 + 15 = 753036.
        const int64_t datenum = (int64_t{time.year} * 12 + time.month) * 31 + time.day;
        // Seconds since midnight: 13:45:30 gives (13 * 60 + 45) * 60 + 30 = 49530.
        const int64_t timenum = (int64_t{time.hour} * 60 + time.minute) * 60 + time.second;
        attributes.clear();
        attributes.addAttribute("datenum", std::to_string(datenum));
        attributes.addAttribute("timenum", std::to_string(timenum));
        writer.startElement(elementName, attributes);
        writer.text(iso);
        writer.endElement(elementName);
        attributes.clear();
    }

    void PictureElement(const std::string& elementName, const pugi::xml_node& entry, const std::string& streamName)
    {
        attributes.clear();
        // Only the last component of the stored picture path goes into the report, while the
        // element's text is the library URL built from the token and the stream name.
        attributes.addAttribute("oriname", GetLastPathComponent(ChildText(entry, "u")));
        writer.startElement(elementName, attributes);
        writer.text(coverlink::MakeLibraryUrl(owner.m_library.token, streamName));
        writer.endElement(elementName);
        attributes.clear();
    }

    // The entry's main content document; false when there is none or it
    // cannot be loaded, and in the second case the entry is named among the
    // unreadable ones.
    bool LoadContent(const pugi::xml_node& entry, const library::CategoryPath& path, uint16_t number,
                     pugi::xml_document* content)
    {
        if (number == 0)
            return false; // an entry without its number: its stream names would be another's
        auto stream = storage.openStream(library::ContentStreamName(path, number), storage::OpenMode::ReadOnly);
        if (!stream)
            return false; // an entry that holds nothing
        std::string bytes;
        // An Error converts to true on failure, so this reads: the stream was read within the size
        // limit, it parsed, and it has a root element. Parsing is not tried after a failed read.
        if (!stream->readToEnd(bytes, MAX_CONTENT_BYTES) && !xml::ParseXml(*content, bytes) &&
            content->document_element())
            return true;
        const std::string label = ChildText(entry, "h");
        // The file part and the audio part may both load the content of the same entry, as they do
        // for a CD Extra, and both would fail. Comparing with the last name added keeps that entry
        // from being listed twice in a row.
        if (unreadable && (unreadable->empty() || unreadable->back() != label))
            unreadable->push_back(label);
        return false;
    }

    // Writes one category with its entries. When the category level is not chosen, the entries are
    // still walked and their parts go straight under the enclosing element. isRoot selects the
    // library's name in place of a path, for the entries that lie in no category.
    void WriteCategory(const pugi::xml_node& node, const library::CategoryPath& path, bool isRoot)
    {
        const ReportLevelChoice& category = level(LEVEL_CATEGORY);
        if (category.chosen()) {
            std::string pathText;
            if (isRoot)
                pathText = owner.m_texts.libraryName;
            else
                library::GetNodePathText(doc, &pathText, node, " -> ", owner.m_texts.libraryName);
            attributes.clear();
            attributes.addAttribute("name", pathText);
            // Bit 0 of the mask is left out, so "1" means that at least one further field is
            // chosen: a mask of 1 gives "0", a mask of 5 gives "1".
            attributes.addAttribute("hasProperty", (category.mask & ~1u) ? "1" : "0");
            writer.startElement(LevelName(LEVEL_CATEGORY), attributes);
            attributes.clear();
            // Returning with the element still open is acceptable, since Build then answers
            // REPORT_STOPPED and the text is not a finished document. The other early returns on a
            // stop rely on the same.
            if (stopped())
                return;
            if (category.has(1))
                DateElement(name(LEVEL_CATEGORY, 1), ChildText(node, "d"));
            if (category.has(3))
                writer.typedElement(name(LEVEL_CATEGORY, 3), library::CountAudioTracks(doc, node, true));
            if (category.has(5))
                writer.typedElement(name(LEVEL_CATEGORY, 5), ChildText(node, "f"));
            if (category.has(4)) {
                const int64_t cents = library::SumPriceCents(doc, node, true);
                // A sum of zero or less is written as an empty value, so a category without prices
                // shows nothing instead of "0.00". The summary, in contrast, always writes its
                // amount.
                writer.typedElement(name(LEVEL_CATEGORY, 4), cents > 0 ? Cents(cents) : std::string(),
                                    XmlValueType::Float);
            }
        }
        std::vector<pugi::xml_node> entries;
        library::SelectDiscs(node, &entries, true);
        if (category.has(2))
            writer.typedElement(name(LEVEL_CATEGORY, 2), static_cast<int64_t>(entries.size()));
        for (const pugi::xml_node& entry : entries) {
            if (stopped() || !ok())
                return;
            // 0 stands for an entry without its number (a damaged catalogue):
            // its catalogue fields are written, none of its streams is read.
            uint16_t number = 0;
            if (!CCatalogXmlDoc::GetAttributeU16(entry, library::ATTR_NUMBER, &number))
                number = 0;
            WriteFileStructure(entry, path, number);
            WriteAudioDetails(entry, path, number);
        }
        // Reached only when the loop ran to its end; WriteSummary reports the sum over all
        // categories, the root's entries included.
        entryCount += static_cast<int64_t>(entries.size());
        if (!stopped() && category.chosen())
            writer.endElement(LevelName(LEVEL_CATEGORY));
    }

    // Writes the general part of an entry, whatever its media type. Its files and folders come
    // first, then the chosen fields, in the fixed order of the code rather than that of their
    // indices.
    void WriteFileStructure(const pugi::xml_node& entry, const library::CategoryPath& path, uint16_t number)
    {
        const ReportLevelChoice& files = level(LEVEL_FILE_STRUCTURE);
        if (!files.chosen())
            return;
        const std::string mediaType = ChildText(entry, "p");
        attributes.clear();
        attributes.addAttribute("cd-name", ChildText(entry, "h"));
        writer.startElement(LevelName(LEVEL_FILE_STRUCTURE), attributes);
        attributes.clear();
        if (stopped())
            return;
        // An audio CD gets no file list here; its content is listed as tracks by
        // WriteAudioDetails.
        if (files.has(8) && library::ParseCInteger(mediaType) != library::MEDIA_AUDIO_CD) {
            pugi::xml_document content;
            if (LoadContent(entry, path, number, &content)) {
                const bool cdExtra = library::ParseCInteger(mediaType) == library::MEDIA_CD_EXTRA;
                // Two passes over the same document, so that all folders stand before all files
                // whatever their order in the content.
                WriteFileItems(content, true, cdExtra);
                WriteFileItems(content, false, cdExtra);
            }
            if (stopped())
                return;
        }
        if (files.has(2))
            writer.typedElement(name(LEVEL_FILE_STRUCTURE, 2), ChildText(entry, "m"));
        if (files.has(1))
            writer.typedElement(name(LEVEL_FILE_STRUCTURE, 1), MediaTypeName(mediaType));
        if (files.has(3))
            writer.typedElement(name(LEVEL_FILE_STRUCTURE, 3), ChildText(entry, "l"), XmlValueType::Number);
        if (files.has(4)) {
            const std::string cover = library::GetImageStreamName(path, number);
            if (number != 0 && storage.hasElement(cover))
                PictureElement(name(LEVEL_FILE_STRUCTURE, 4), entry, cover);
        }
        if (files.has(5))
            writer.typedElement(name(LEVEL_FILE_STRUCTURE, 5), ChildText(entry, "i"));
        if (files.has(6))
            writer.typedElement(name(LEVEL_FILE_STRUCTURE, 6), ChildText(entry, "n"), XmlValueType::Number);
        if (files.has(7))
            writer.typedElement(name(LEVEL_FILE_STRUCTURE, 7), ChildText(entry, "s"), XmlValueType::Float);
        if (!stopped())
            writer.endElement(LevelName(LEVEL_FILE_STRUCTURE));
    }

    void WriteFileItems(const pugi::xml_document& content, bool folders, bool cdExtra)
    {
        const ReportLevelChoice& items = level(LEVEL_FILE_ITEMS);
        const std::string& element = name(LEVEL_FILE_STRUCTURE, 8);
        for (pugi::xml_node item = content.document_element().first_child(); item; item = item.next_sibling()) {
            if (!IsContentElement(item, folders ? "a" : "b"))
                continue;
            if (stopped() || !ok())
                return;
            const std::string fileName = NameText(item);
            // On a CD Extra the audio tracks appear among the files. They are left out here and
            // WriteTracks keeps exactly these, using the same IsCdaEntry test, so each item lands
            // in one of the two lists.
            if (!folders && cdExtra && IsCdaEntry(fileName, ChildText(item, "f")))
                continue;
            attributes.clear();
            attributes.addAttribute("type", folders ? "folder" : "file");
            writer.startElement(element, attributes);
            attributes.clear();
            writer.typedElement(name(LEVEL_FILE_ITEMS, 0), fileName);
            if (!folders && items.has(1))
                writer.typedElement(name(LEVEL_FILE_ITEMS, 1), ChildText(item, "e"), XmlValueType::Number);
            if (items.has(2))
                DateElement(name(LEVEL_FILE_ITEMS, 2), ChildText(item, "d"));
            writer.endElement(element);
        }
    }

    // Writes the audio part, for audio CDs and CD Extras only; other entries get no element at
    // all. A missing media type counts as 0, as in MediaTypeName.
    void WriteAudioDetails(const pugi::xml_node& entry, const library::CategoryPath& path, uint16_t number)
    {
        const ReportLevelChoice& audio = level(LEVEL_AUDIO_DETAILS);
        const std::string mediaType = ChildText(entry, "p");
        const int code = mediaType.empty() ? 0 : library::ParseCInteger(mediaType);
        if (!audio.chosen() || (code != library::MEDIA_AUDIO_CD && code != library::MEDIA_CD_EXTRA))
            return;
        writer.startElement(LevelName(LEVEL_AUDIO_DETAILS));
        if (stopped())
            return;
        // Child element names by field index, parallel to types below. The null at index 4 marks
        // the media type, whose name is looked up instead of copied. Fields 10 and 11, the picture
        // and the tracks, are handled after the loop.
        const char* sources[10] = {"r", "q", "v", "j", nullptr, "n", "o", "t", "s", "i"};
        const XmlValueType types[10] = {XmlValueType::String, XmlValueType::String, XmlValueType::String,
                                        XmlValueType::Number, XmlValueType::String, XmlValueType::Number,
                                        XmlValueType::String, XmlValueType::String, XmlValueType::Float,
                                        XmlValueType::String};
        for (int field = 0; field < 10; ++field) {
            if (!audio.has(field))
                continue;
            const std::string text = sources[field] ? ChildText(entry, sources[field]) : MediaTypeName(mediaType);
            // An empty text is typed as String, because an empty value is not a valid number.
            writer.typedElement(name(LEVEL_AUDIO_DETAILS, static_cast<size_t>(field)), text,
                                text.empty() ? XmlValueType::String : types[field]);
        }
        // As for the disc part: only a picture that exists, so that the page
        // shows no broken image for an entry without a cover.
        if (audio.has(10)) {
            const std::string cover = library::GetImageStreamName(path, number);
            if (number != 0 && storage.hasElement(cover))
                PictureElement(name(LEVEL_AUDIO_DETAILS, 10), entry, cover);
        }
        if (audio.has(11)) {
            pugi::xml_document content;
            if (LoadContent(entry, path, number, &content))
                WriteTracks(content, code == library::MEDIA_CD_EXTRA);
            if (stopped())
                return;
        }
        writer.endElement(LevelName(LEVEL_AUDIO_DETAILS));
    }

    void WriteTracks(const pugi::xml_document& content, bool cdExtra)
    {
        const ReportLevelChoice& tracks = level(LEVEL_TRACK_ITEM);
        const std::string& element = name(LEVEL_AUDIO_DETAILS, 11);
        const char* sources[6] = {"c", "e", "g", "j", "k", "l"};
        for (pugi::xml_node track = content.document_element().first_child(); track; track = track.next_sibling()) {
            if (!IsContentElement(track, "b"))
                continue;
            if (stopped() || !ok())
                return;
            const std::string title = ChildText(track, "c");
            if (cdExtra && !IsCdaEntry(title, ChildText(track, "f")))
                continue;
            writer.startElement(element);
            // The title is read before the loop because the CD Extra test needs it, so the loop
            // starts at field 1. An empty title gets no element, whereas the chosen fields below
            // are written even when empty.
            if (!title.empty())
                writer.typedElement(name(LEVEL_TRACK_ITEM, 0), title);
            for (int field = 1; field < 6; ++field) {
                if (!tracks.has(field))
                    continue;
                std::string text = ChildText(track, sources[field]);
                // Field 1 is divided by 75 as whole numbers, dropping the remainder: 13500 gives
                // 180 and 149 gives 1. An empty text stays empty rather than becoming 0.
                if (field == 1 && !text.empty())
                    text = std::to_string(static_cast<int64_t>(library::ParseCInteger(text)) / 75);
                writer.typedElement(name(LEVEL_TRACK_ITEM, static_cast<size_t>(field)), text,
                                    field == 1 && !text.empty() ? XmlValueType::Number : XmlValueType::String);
            }
            writer.endElement(element);
        }
    }

    // Must run after all categories, since the two counters are complete only then. The track
    // count and the price are computed afresh from the root.
    void WriteSummary()
    {
        const ReportLevelChoice& summary = level(LEVEL_SUMMARY);
        if (!summary.chosen())
            return;
        // The totals of the whole library: every entry is in the report.
        const pugi::xml_node root = doc.GetRoot();
        writer.startElement(LevelName(LEVEL_SUMMARY));
        writer.typedElement(name(LEVEL_SUMMARY, 0), categoryCount);
        if (summary.has(1))
            writer.typedElement(name(LEVEL_SUMMARY, 1), entryCount);
        if (summary.has(2))
            writer.typedElement(name(LEVEL_SUMMARY, 2), library::CountAudioTracks(doc, root, false));
        if (summary.has(3))
            writer.typedElement(name(LEVEL_SUMMARY, 3), Cents(library::SumPriceCents(doc, root, false)),
                                XmlValueType::Float);
        writer.endElement(LevelName(LEVEL_SUMMARY));
    }
};

CReportBuilder::CReportBuilder(const ReportLibrary& library, const ReportChoices& choices, const ReportNames& names,
                               ReportTexts texts)
    : m_library(library), m_choices(choices), m_names(names), m_texts(std::move(texts))
{
}

// The text in *xml is a complete document only with REPORT_DONE; after a stop or a writer failure
// it may hold a part. *error is set only with REPORT_FAILED, and unreadable may be null; names are
// appended to it without clearing it first.
ReportResult CReportBuilder::Build(const std::string& title, const std::atomic<bool>* stop, std::string* xml,
                                   Error* error, std::vector<std::string>* unreadable)
{
    xml->clear();
    if (stop && stop->load())
        return REPORT_STOPPED;
    if (!m_choices.anyMainLevel())
        return REPORT_NO_LEVEL;
    if (Error invalid = m_names.validate()) {
        *error = invalid;
        return REPORT_FAILED;
    }
    if (!m_library.library || !m_library.lock)
        return REPORT_NO_LIBRARY;
    // Held until Build returns, because the run works on references into the open library. IsOpen
    // is asked under the lock, so the answer still holds while the report is written.
    std::lock_guard<LibraryLock> guard(*m_library.lock);
    if (!m_library.library->IsOpen())
        return REPORT_NO_LIBRARY;

    xml::StringXmlSink sink(*xml);
    xml::XmlWriter writer(sink);
    Run run{*this, stop, writer, m_library.library->GetCatalogDoc(), m_library.library->GetStorage(), {}};
    run.unreadable = unreadable;
    writer.startDocument();
    run.attributes.addAttribute("xmlns:dt", xml::DATATYPES_NAMESPACE);
    run.attributes.addAttribute("title", title);
    writer.startElement("report", run.attributes);
    run.attributes.clear();

    std::vector<pugi::xml_node> rootEntries;
    // An empty path means the root. Its section is written only if entries lie directly there, and
    // it does not count as a category in the summary.
    if (library::SelectDiscsOfCategory(run.doc, {}, &rootEntries, true) > 0)
        run.WriteCategory(run.doc.GetRoot(), {}, true);
    std::vector<pugi::xml_node> categories;
    library::SelectCategories(run.doc, &categories, false);
    for (const pugi::xml_node& category : categories) {
        if (run.stopped())
            return REPORT_STOPPED;
        // A failed writer ends the walk early; the check after endDocument then turns it into
        // REPORT_FAILED with the writer's error.
        if (!writer.ok())
            break;
        library::CategoryPath path;
        library::GetNodePath(run.doc, category, &path);
        // An empty path would stand for the root, whose entries are already written above, so such
        // a node is neither written nor counted.
        if (path.empty())
            continue;
        ++run.categoryCount;
        run.WriteCategory(category, path, false);
    }
    // Asked again because WriteCategory returns nothing: a stop during the last category would
    // otherwise go on to the summary with elements still open.
    if (run.stopped())
        return REPORT_STOPPED;
    run.WriteSummary();
    writer.endElement("report");
    writer.endDocument();
    if (!writer.ok()) {
        *error = writer.error();
        return REPORT_FAILED;
    }
    return REPORT_DONE;
}

} // namespace orbica::report
