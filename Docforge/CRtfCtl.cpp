// The object's life, the document frame, the category tables and the
// dispatch of writing steps by property name.
#include "Docforge/CRtfCtl.h"

#include "Docforge/RtfTemplates.h"
#include "Docforge/RtfText.h"
#include "platform/storage/CompoundFile.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>

namespace orbica::docforge {

namespace {

std::atomic<int> g_liveObjects{0};

std::string Number(int value) { return std::to_string(value); }

bool Flag(const std::string& text) { return !text.empty() && text != "0" && text != "false"; }

} // namespace

CRtfCtl::CRtfCtl() { ++g_liveObjects; }

// An unfinished document is removed by the output file (no half file).
CRtfCtl::~CRtfCtl() { --g_liveObjects; }

std::shared_ptr<com::ComObject> CRtfCtl::CreateObject() { return std::make_shared<CRtfCtl>(); }

int CRtfCtl::LiveObjects() { return g_liveObjects.load(); }

void* CRtfCtl::QueryInterface(com::InterfaceId id)
{
    if (id == com::InterfaceId::Unknown)
        return static_cast<com::ComObject*>(this);
    if (id == com::InterfaceId::RtfCtl)
        return static_cast<IrtfCtl*>(this);
    return nullptr;
}

com::HRESULT CRtfCtl::get_OutFileName(std::optional<std::string>* path) const
{
    *path = m_outFileName;
    return com::S_OK;
}

com::HRESULT CRtfCtl::put_OutFileName(const std::string& path)
{
    m_outFileName = path;
    m_file.Abandon();
    m_depth = 0;
    return com::S_OK;
}

com::HRESULT CRtfCtl::get_StorageFile(std::optional<std::string>* path) const
{
    *path = m_storageFile;
    return com::S_OK;
}

com::HRESULT CRtfCtl::put_StorageFile(const std::string& path)
{
    m_storageFile = path;
    m_tokenMode = false;
    m_storage = storage::CompoundFile::Open(path, storage::OpenMode::ReadOnly);
    return m_storage ? com::S_OK : com::E_FAIL;
}

void CRtfCtl::Abandon()
{
    m_file.Abandon();
    m_depth = 0;
}

Error CRtfCtl::failure() const { return m_file.failure(); }

void CRtfCtl::Emit(std::string_view rtf)
{
    if (!m_file.isOpen())
        return;
    // Count the groups; "\{", "\}" and "\\" are characters, not braces.
    std::string kept;
    kept.reserve(rtf.size());
    for (size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (m_escapeNext || c == '\\') { // a control symbol may span two writes
            m_escapeNext = !m_escapeNext;
            kept += c;
            continue;
        }
        if (c == '{') {
            ++m_depth;
        } else if (c == '}') {
            if (m_depth <= 1)
                continue; // would end the document: only EndWrite does that
            --m_depth;
        }
        kept += c;
    }
    m_file.Write(kept);
}

com::HRESULT CRtfCtl::StartWrite()
{
    if (!m_outFileName || m_outFileName->empty())
        return com::E_FAIL;
    m_file.Abandon();
    m_depth = 0;
    m_escapeNext = false;
    if (m_file.Create(*m_outFileName))
        return com::E_FAIL;
    Emit(DOCUMENT_START);
    return com::S_OK;
}

com::HRESULT CRtfCtl::EndWrite()
{
    if (!m_file.isOpen())
        return m_file.failure() ? com::E_FAIL : com::S_OK;
    m_file.Write((m_escapeNext ? " " : "") + std::string(static_cast<size_t>(std::max(m_depth, 1)), '}'));
    m_escapeNext = false;
    m_depth = 0;
    return m_file.Commit() ? com::E_FAIL : com::S_OK;
}

void CRtfCtl::WriteHeaderFooter(const std::string& title)
{
    Emit(FillPattern(HEADER_FOOTER, {RtfEscaped(title)}));
}

void CRtfCtl::WriteString(const std::string& text) { Emit(RtfRaw(text)); }

void CRtfCtl::WriteSummary(bool isSummaryTitle, const std::string& value)
{
    Emit(FillPattern(isSummaryTitle ? SUMMARY_TITLE : SUMMARY_VALUE, {RtfEscaped(value)}));
}

void CRtfCtl::WriteSimpleCatTableHeader(bool hasCreationdate, bool hasNumber, bool hasTracks, bool hasPrice,
                                        bool hasComment)
{
    constexpr int LAST_EDGE = 8797;
    m_nameEdge = 2743;
    m_dateEdge = m_numberEdge = m_tracksEdge = m_priceEdge = 0;
    m_comment = hasComment;
    m_commentOnly = hasComment && !hasCreationdate && !hasNumber && !hasTracks && !hasPrice;
    m_rowCounter = 0;

    std::string text = CAT_HEADING_ROW_START;
    const auto cell = [&text](int width, int edge) { text += FillPattern(CAT_HEADING_CELL, {Number(width), Number(edge)}); };
    cell(2851, m_nameEdge);
    int start = m_nameEdge;
    if (hasCreationdate) {
        m_dateEdge = (hasNumber || hasTracks || hasPrice) ? 4909 : LAST_EDGE;
        cell(m_dateEdge - m_nameEdge, m_dateEdge);
        start = 4909;
    }
    if (hasNumber) {
        m_numberEdge = (hasTracks || hasPrice) ? start + 1269 : LAST_EDGE;
        cell(m_numberEdge - start, m_numberEdge);
        start += 1269;
    }
    if (hasTracks) {
        m_tracksEdge = hasPrice ? start + 1619 : LAST_EDGE;
        cell(m_tracksEdge - start, m_tracksEdge);
        start += 1619;
    }
    if (hasPrice) {
        m_priceEdge = LAST_EDGE;
        cell(LAST_EDGE - start, LAST_EDGE);
    }
    if (m_commentOnly)
        cell(LAST_EDGE - m_nameEdge, LAST_EDGE);
    const auto caption = [&text](const char* words) {
        text += FillPattern("\\pard\\intbl\\qc\\cf%d\\b\\i ", {"8"}) + words + "\\i0\\b0\\cf0\\cell";
    };
    caption("Category Name");
    if (hasCreationdate) caption("Creation Date");
    if (hasNumber) caption("CD/DVDs");
    if (hasTracks) caption("Audio Tracks");
    if (hasPrice) caption("Price");
    if (m_commentOnly) caption("Comment");
    text += "\\pard\\intbl\\row";
    Emit(text);
}

void CRtfCtl::WriteSimpleCatRow(const std::string& name, const std::string& creationDate, const std::string& discs,
                                const std::string& audioTracks, const std::string& price, const std::string& comment)
{
    constexpr int LAST_EDGE = 8797;
    ++m_rowCounter;
    const std::string shading = Number(m_rowCounter % 2 ? 500 : 1000);
    const auto cell = [&shading](int width, int edge) {
        return FillPattern(CAT_ROW_CELL, {shading, Number(width), shading, Number(edge)});
    };
    const bool commentRow = m_comment && !m_commentOnly;
    std::string text = CAT_ROW_START;
    if (commentRow)
        text += "\\clvmgf";
    text += cell(2851, m_nameEdge);
    if (m_dateEdge) text += cell(2166, m_dateEdge);
    if (m_numberEdge) text += cell(1269, m_numberEdge);
    if (m_tracksEdge) text += cell(1619, m_tracksEdge);
    if (m_priceEdge) text += cell(1000, m_priceEdge);
    if (m_commentOnly) text += cell(LAST_EDGE - m_nameEdge, LAST_EDGE);
    text += FillPattern("\\pard\\intbl\\qc\\fs22\\b %s\\b0\\cell", {RtfEscaped(name)});
    const auto value = [&text](const std::string& v) { text += FillPattern("\\pard\\intbl\\qc\\fs22 %s\\cell", {RtfEscaped(v)}); };
    if (m_dateEdge) value(creationDate);
    if (m_numberEdge) value(discs);
    if (m_tracksEdge) value(audioTracks);
    if (m_priceEdge) value(price);
    if (m_commentOnly)
        text += FillPattern("\\pard\\intbl\\ql\\fs22 %s\\cell", {RtfEscaped(comment)});
    text += "\\pard\\intbl\\row";
    if (commentRow) {
        const int widest = std::max({m_nameEdge, m_dateEdge, m_numberEdge, m_tracksEdge, m_priceEdge});
        text += CAT_ROW_START;
        text += FillPattern(CAT_COMMENT_CELLS, {shading, "2851", shading, Number(m_nameEdge), shading,
                                                Number(widest - m_nameEdge), shading, Number(widest)});
        text += FillPattern("\\pard\\intbl\\qc\\fs22\\cell \\pard\\intbl\\ql\\fs22 %s\\cell\n\\pard\\intbl\\row",
                            {RtfEscaped(comment)});
    }
    Emit(text);
}

com::HRESULT CRtfCtl::Invoke(const std::string& property, const std::vector<std::string>& a, std::string* result)
{
    using Step = std::function<com::HRESULT(CRtfCtl&, const std::vector<std::string>&)>;
    struct Entry {
        size_t arguments;
        Step step;
    };
    static const std::map<std::string, Entry, std::less<>> steps = {
        {"StartWrite", {0, [](CRtfCtl& o, auto&) { return o.StartWrite(); }}},
        {"EndWrite", {0, [](CRtfCtl& o, auto&) { return o.EndWrite(); }}},
        {"WriteHeaderFooter", {1, [](CRtfCtl& o, auto& v) { o.WriteHeaderFooter(v[0]); return com::S_OK; }}},
        {"WriteString", {1, [](CRtfCtl& o, auto& v) { o.WriteString(v[0]); return com::S_OK; }}},
        {"WriteSimpleCatTableHeader", {5, [](CRtfCtl& o, auto& v) {
             o.WriteSimpleCatTableHeader(Flag(v[0]), Flag(v[1]), Flag(v[2]), Flag(v[3]), Flag(v[4]));
             return com::S_OK; }}},
        {"WriteSimpleCatRow", {6, [](CRtfCtl& o, auto& v) {
             o.WriteSimpleCatRow(v[0], v[1], v[2], v[3], v[4], v[5]);
             return com::S_OK; }}},
        {"WriteSummary", {2, [](CRtfCtl& o, auto& v) { o.WriteSummary(Flag(v[0]), v[1]); return com::S_OK; }}},
        {"WriteWithFileAudioCategory", {6, [](CRtfCtl& o, auto& v) {
             o.WriteWithFileAudioCategory(v[0], v[1], v[2], v[3], v[4], v[5]);
             return com::S_OK; }}},
        {"WriteFileCDPart", {10, [](CRtfCtl& o, auto& v) {
             o.WriteFileCDPart(Flag(v[0]), v[1], Flag(v[2]), v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
             return com::S_OK; }}},
        {"WriteFileItemPart", {5, [](CRtfCtl& o, auto& v) {
             o.WriteFileItemPart(Flag(v[0]), Flag(v[1]), v[2], v[3], v[4]);
             return com::S_OK; }}},
        {"WriteAudioCDPart", {13, [](CRtfCtl& o, auto& v) {
             o.WriteAudioCDPart(Flag(v[0]), Flag(v[1]), Flag(v[2]), v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                                v[11], v[12]);
             return com::S_OK; }}},
        {"WriteAudioItemPart", {7, [](CRtfCtl& o, auto& v) {
             o.WriteAudioItemPart(Flag(v[0]), v[1], v[2], v[3], v[4], v[5], v[6]);
             return com::S_OK; }}},
    };
    *result = "A";
    const auto found = steps.find(property);
    if (found == steps.end())
        return com::DISP_E_MEMBERNOTFOUND;
    if (a.size() != found->second.arguments)
        return com::E_INVALIDARG;
    return found->second.step(*this, a);
}

} // namespace orbica::docforge
