/*
 * Saves a finished report from its strings: the HTML page with its pictures copied out of the
 * library, or the XML with the cover elements removed. SaveReportHtml walks the page once from
 * "<img" to "<img", copies the text between as it stands and swaps each source for the name of a
 * file it has just written. The page itself is written last, after its pictures. A picture that
 * fails is noted in the result and does not stop the save, while an error on the page does reach
 * the result's error.
 */
#include "reports/report/ReportSave.h"

#include "Coverlink/LibraryUrl.h"
#include "catalogue/library/CLibraryFile.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/xml/XmlDocument.h"

#include <cctype>
#include <cerrno>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace orbica::report {

namespace {

// The limit handed to the read of one picture, 67,108,864 bytes.
constexpr uint64_t MAX_PICTURE_BYTES = 64ull * 1024 * 1024;

// "out/a.html" gives "out", "/a.html" gives "/" and a bare "a.html" gives ".", so the result is
// never empty.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The extension a picture's first bytes call for.
std::string PictureExtension(const std::string& bytes)
{
    // compare() cuts its range to the bytes there are, so an empty or very short picture matches
    // nothing and ends as ".bin".
    auto starts = [&bytes](std::string_view magic) { return bytes.compare(0, magic.size(), magic) == 0; };
    if (starts("\xFF\xD8\xFF"))
        return ".jpg";
    if (starts("\x89PNG"))
        return ".png";
    if (starts("GIF8"))
        return ".gif";
    if (starts("BM"))
        return ".bmp";
    return ".bin";
}

// "&amp;" and friends of an attribute value as the HTML serialiser writes them.
std::string DecodeEntities(const std::string& text)
{
    // One pass from left to right that never looks at its own output again: "&amp;lt;" becomes
    // "&lt;" and not "<". An unknown entity is copied as it stands.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            static const std::pair<std::string_view, char> entities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
            bool matched = false;
            for (const auto& [entity, c] : entities)
                if (text.compare(i, entity.size(), entity) == 0) {
                    out += c;
                    // The loop's own ++i steps over the last character of the entity.
                    i += entity.size() - 1;
                    matched = true;
                    break;
                }
            if (matched)
                continue;
        }
        out += text[i];
    }
    return out;
}

// Gives true only when the whole stream was read. missing is set only when the library is open and
// has no such element, which lets the caller tell an absent picture from one that could not be
// read.
bool ReadStream(const ReportLibrary& library, const std::string& name, std::string* out, bool* missing)
{
    *missing = false;
    if (!library.library || !library.lock)
        return false;
    // Held until the function returns, so the check for an open library, the lookup and the read
    // all happen under one lock.
    std::lock_guard<LibraryLock> guard(*library.lock);
    if (!library.library->IsOpen())
        return false;
    storage::Storage root = library.library->GetStorage();
    if (!root.hasElement(name)) {
        *missing = true;
        return false;
    }
    auto stream = root.openStream(name, storage::OpenMode::ReadOnly);
    return stream && !stream->readToEnd(*out, MAX_PICTURE_BYTES);
}

} // namespace

// Slashes and dots in the stream name become "_", so the result cannot lead into another folder;
// the only dot comes from extension.
std::string PictureFileName(const std::string& streamName, const std::string& extension)
{
    std::string name;
    for (unsigned char c : streamName)
        name += (std::isalnum(c) || c == '-' || c == '_') ? static_cast<char>(c) : '_';
    if (name.empty())
        name = "picture";
    return name + extension;
}

HtmlSaveResult SaveReportHtml(const std::string& html, const std::string& path, const ReportLibrary& library)
{
    HtmlSaveResult result;
    const std::string folder = FolderOf(path);
    std::string imageFolder;
    std::string linkPrefix;
    // The "image" folder is made at the first picture; a page without any makes none.
    auto chooseImageFolder = [&]() {
        if (!imageFolder.empty())
            return;
        imageFolder = folder + "/image";
        linkPrefix = "image/";
        struct stat info {};
        // An existing "image" is accepted only if it is a real folder: lstat does not follow
        // links. Otherwise the pictures go beside the page and the prefix is emptied, so that the
        // links still match.
        if (::mkdir(imageFolder.c_str(), 0755) != 0 &&
            !(errno == EEXIST && ::lstat(imageFolder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
            imageFolder = folder;
            linkPrefix.clear();
        }
    };

    std::string page;
    page.reserve(html.size());
    std::set<std::string> usedNames;
    size_t position = 0;
    while (true) {
        const size_t tag = html.find("<img", position);
        if (tag == std::string::npos)
            break;
        const size_t tagEnd = html.find('>', tag);
        const size_t src = html.find(" src=\"", tag);
        // The source must lie inside this tag; one found beyond tagEnd belongs to a later element.
        // The tag is then copied unchanged, and position moves past its start so that the loop
        // goes on.
        if (tagEnd == std::string::npos || src == std::string::npos || src > tagEnd) {
            page.append(html, position, (tagEnd == std::string::npos ? html.size() : tagEnd) - position);
            position = tagEnd == std::string::npos ? html.size() : tagEnd;
            continue;
        }
        // 6 is the length of the text searched for, from the space to the opening quote.
        const size_t valueStart = src + 6;
        const size_t valueEnd = html.find('"', valueStart);
        if (valueEnd == std::string::npos || valueEnd > tagEnd)
            break;
        page.append(html, position, valueStart - position);
        // The page now ends just after the opening quote and position rests on the closing one.
        // Any continue from here on therefore leaves an empty source, and a written picture only
        // has to append its link.
        position = valueEnd;
        const std::string source = DecodeEntities(html.substr(valueStart, valueEnd - valueStart));
        coverlink::LibraryUrl url;
        if (source.compare(0, 7, "orbica:") != 0 || coverlink::ParseLibraryUrl(source, &url) != 0 || !url.stream ||
            !coverlink::IsPictureStreamName(*url.stream))
            continue; // not a picture of ours: no source in the saved page
        std::string bytes;
        bool missing = false;
        if (!ReadStream(library, *url.stream, &bytes, &missing)) {
            if (!missing)
                result.failedPictures.push_back(*url.stream);
            continue;
        }
        std::string name = PictureFileName(*url.stream, PictureExtension(bytes));
        // Different streams can end up with one name: "a b" and "a.b" both give "a_b", so the
        // second becomes "a_b-2". The number goes in before the extension is added.
        for (int suffix = 2; usedNames.count(name); ++suffix)
            name = PictureFileName(*url.stream + "-" + std::to_string(suffix), PictureExtension(bytes));
        usedNames.insert(name);
        chooseImageFolder();
        // WriteFile returns an Error, so a true condition means that the write failed.
        if (AtomicFileWriter::WriteFile(imageFolder + "/" + name, bytes)) {
            result.failedPictures.push_back(*url.stream);
            continue;
        }
        ++result.picturesWritten;
        page += linkPrefix + name;
    }
    // Copies what follows the last handled source, or the whole page when it has no picture.
    page.append(html, position, std::string::npos);
    result.error = AtomicFileWriter::WriteFile(path, page);
    return result;
}

Error StripCovers(const std::string& reportXml, std::string* out)
{
    pugi::xml_document copy;
    if (Error error = xml::ParseXml(copy, reportXml))
        return error;
    // select_nodes has collected its matches before the loop begins, so removing elements does not
    // upset the search.
    for (const pugi::xpath_node& cover : copy.select_nodes("//*/cover-image"))
        cover.node().parent().remove_child(cover.node());
    return xml::SaveXml(copy, *out);
}

Error SaveReportXml(const std::string& reportXml, const std::string& path)
{
    std::string stripped;
    // A report that cannot be parsed returns here, before the target file is touched.
    if (Error error = StripCovers(reportXml, &stripped))
        return error;
    return AtomicFileWriter::WriteFile(path, stripped);
}

} // namespace orbica::report
