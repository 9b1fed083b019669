#include "reports/search/SearchHitLines.h"

#include "catalogue/library/LibraryPositionText.h"

#include <charconv>
#include <string>

namespace {

constexpr size_t WRITE_BLOCK_BYTES = 1 << 20;

void AppendNumber(std::string& out, unsigned value)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

} // namespace

bool WriteSearchHitLines(const std::vector<SearchHit>& hits, std::FILE* out)
{
    std::string block;
    block.reserve(WRITE_BLOCK_BYTES + 8192);
    // Hits come in runs of one entry: its position text is made once a run.
    const HitCategoryPath* lastPath = nullptr;
    std::string position;
    bool written = true;
    for (const SearchHit& hit : hits) {
        if (!lastPath || *lastPath != hit.categoryPath) {
            position = hit.categoryPath.empty() ? "/" : orbica::library::FormatCategoryPosition(hit.categoryPath);
            lastPath = &hit.categoryPath;
        }
        block += position;
        block += '\t';
        if (hit.entryNumber == NO_ENTRY_NUMBER)
            block += '-';
        else
            AppendNumber(block, hit.entryNumber);
        block += '\t';
        AppendNumber(block, hit.FieldIndex());
        block += hit.inArchive ? "\tarchive\t" : "\t-\t";
        block += hit.text;
        if (hit.inArchive) {
            block += '\t';
            block += hit.archivePath;
        }
        block += '\n';
        if (block.size() >= WRITE_BLOCK_BYTES) {
            written = std::fwrite(block.data(), 1, block.size(), out) == block.size() && written;
            block.clear();
        }
    }
    written = std::fwrite(block.data(), 1, block.size(), out) == block.size() && written;
    return std::fflush(out) == 0 && written;
}
