// The rtfCtl object: writes one report document through RtfOutputFile.
//
// Invariants:
//  1. m_depth counts the groups open in the written text (the document's
//     own one included); a "}" of the stylesheet that would close the
//     document group early is dropped, and EndWrite closes every group
//     still open, so the braces always balance.
//  2. Pictures come only from the library registered under the token of a
//     cover reference (token mode) or from the compound file given to
//     put_StorageFile, read whole under that library's lock.
#pragma once

#include "Docforge/IrtfCtl.h"
#include "Docforge/RtfOutputFile.h"

#include <memory>
#include <optional>
#include <string>

namespace orbica::storage {
class CompoundFile;
}

namespace orbica::docforge {

class CRtfCtl final : public com::ComObject, public IrtfCtl {
public:
    CRtfCtl();
    ~CRtfCtl() override;
    static std::shared_ptr<com::ComObject> CreateObject();
    static int LiveObjects();

    void* QueryInterface(com::InterfaceId id) override;

    com::HRESULT get_OutFileName(std::optional<std::string>* path) const override;
    com::HRESULT put_OutFileName(const std::string& path) override;
    com::HRESULT get_StorageFile(std::optional<std::string>* path) const override;
    com::HRESULT put_StorageFile(const std::string& path) override;
    com::HRESULT Invoke(const std::string& property, const std::vector<std::string>& arguments,
                        std::string* result) override;
    void Abandon() override;
    Error failure() const override;

    // The writing steps (each also reachable through Invoke).
    com::HRESULT StartWrite();
    com::HRESULT EndWrite();
    void WriteHeaderFooter(const std::string& title);
    void WriteString(const std::string& text);
    void WriteSimpleCatTableHeader(bool hasCreationdate, bool hasNumber, bool hasTracks, bool hasPrice, bool hasComment);
    void WriteSimpleCatRow(const std::string& name, const std::string& creationDate, const std::string& discs,
                           const std::string& audioTracks, const std::string& price, const std::string& comment);
    void WriteSummary(bool isSummaryTitle, const std::string& value);
    void WriteWithFileAudioCategory(const std::string& name, const std::string& creationDate,
                                    const std::string& discNumber, const std::string& audioTracks,
                                    const std::string& price, const std::string& comment);
    void WriteFileCDPart(bool writeCover, const std::string& mediaType, bool writeItems, const std::string& cover,
                         const std::string& name, const std::string& capacity, const std::string& depth,
                         const std::string& tracks, const std::string& price, const std::string& location);
    void WriteAudioCDPart(bool writeCover, bool audioType, bool writeItems, const std::string& cover,
                          const std::string& album, const std::string& artist, const std::string& genre,
                          const std::string& year, const std::string& tracks, const std::string& length,
                          const std::string& catalogNumber, const std::string& price, const std::string& location);
    void WriteFileItemPart(bool isHeading, bool isFolder, const std::string& name, const std::string& date,
                           const std::string& size);
    void WriteAudioItemPart(bool isHeading, const std::string& title, const std::string& length,
                            const std::string& isrc, const std::string& performer, const std::string& composer,
                            const std::string& songWriter);

private:
    // Appends RTF text, keeping count of its groups (invariant 1).
    void Emit(std::string_view rtf);
    // The cover's picture group, or nothing when it cannot be had.
    void EmbedCoverPicture(const std::string& reference);
    // A disc's row: layout chosen from what it shows, cover, title, details.
    void WriteDiscRow(bool writeCover, bool writeItems, const std::string& cover, const std::string& title,
                      const std::string& detailText);
    bool ReadCoverStream(const std::string& reference, std::string* bytes);

    std::optional<std::string> m_outFileName;
    std::optional<std::string> m_storageFile;
    std::unique_ptr<storage::CompoundFile> m_storage; // after put_StorageFile
    bool m_tokenMode = true;
    RtfOutputFile m_file;
    int m_depth = 0;
    bool m_escapeNext = false; // the last text ended in a lone backslash

    // Category table layout: right cell edges (0: column absent).
    int m_nameEdge = 2743;
    int m_dateEdge = 0;
    int m_numberEdge = 0;
    int m_tracksEdge = 0;
    int m_priceEdge = 0;
    bool m_comment = false;
    bool m_commentOnly = false;
    int m_rowCounter = 0;

    unsigned char m_layoutCode = 0; // of the last disc row
    int m_fileLines = 0;
    int m_trackLines = 0;
};

} // namespace orbica::docforge
