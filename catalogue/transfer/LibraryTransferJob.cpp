/*
 * Holds the state that a transfer's worker and its window share: status and percentages are
 * atomics, while the texts are copied in and out under one mutex. RequestCancel() and
 * BeginFinish() both swap from Running, so when they race only one succeeds and the other learns
 * it from the false it returns. The setters stay silent; the window hears of new values when
 * Notify() is called, which Finish() does itself.
 */
#include "catalogue/transfer/LibraryTransferJob.h"

namespace orbica::transfer {

bool LibraryTransferJob::RequestCancel()
{
    int expected = static_cast<int>(TransferStatus::Running);
    return m_status.compare_exchange_strong(expected, static_cast<int>(TransferStatus::Cancelled));
}

bool LibraryTransferJob::BeginFinish()
{
    int expected = static_cast<int>(TransferStatus::Running);
    return m_status.compare_exchange_strong(expected, static_cast<int>(TransferStatus::Finishing));
}

void LibraryTransferJob::Finish(TransferStatus end)
{
    int current = m_status.load();
    // A failed swap reloads current, so a cancel that slips in between the load and the swap is
    // seen on the next turn and kept.
    while (current != static_cast<int>(TransferStatus::Cancelled) &&
           !m_status.compare_exchange_weak(current, static_cast<int>(end))) {
    }
    Notify();
}

void LibraryTransferJob::SetCategoryName(std::string_view name)
{
    std::lock_guard<std::mutex> guard(m_textMutex);
    m_categoryName = CutForDisplay(name);
}

void LibraryTransferJob::SetEntryLabel(std::string_view label)
{
    std::lock_guard<std::mutex> guard(m_textMutex);
    m_entryLabel = CutForDisplay(label);
}

void LibraryTransferJob::SetPercentDone(int percent) { m_percentDone = percent < 0 ? 0 : (percent > 100 ? 100 : percent); }
void LibraryTransferJob::SetStepPercent(int percent) { m_stepPercent = percent < 0 ? 0 : (percent > 100 ? 100 : percent); }

void LibraryTransferJob::SetErrorText(std::string text)
{
    std::lock_guard<std::mutex> guard(m_textMutex);
    m_errorText = std::move(text);
}

void LibraryTransferJob::SetResultText(std::string text)
{
    std::lock_guard<std::mutex> guard(m_textMutex);
    m_resultText = std::move(text);
}

std::string LibraryTransferJob::categoryName() const
{
    std::lock_guard<std::mutex> guard(m_textMutex);
    return m_categoryName;
}

std::string LibraryTransferJob::errorText() const
{
    std::lock_guard<std::mutex> guard(m_textMutex);
    return m_errorText;
}

TransferProgress LibraryTransferJob::Snapshot() const
{
    TransferProgress progress;
    progress.status = status();
    progress.percentDone = m_percentDone;
    progress.stepPercent = m_stepPercent;
    // The percentages were read before the lock, so they may be a moment older than the texts.
    std::lock_guard<std::mutex> guard(m_textMutex);
    progress.categoryName = m_categoryName;
    progress.entryLabel = m_entryLabel;
    progress.errorText = m_errorText;
    progress.resultText = m_resultText;
    return progress;
}

void LibraryTransferJob::Notify() const
{
    if (observer)
        observer->Notify();
}

ConflictAnswer LibraryTransferJob::Ask(MergeConflictInfo& info) const
{
    if (!observer)
        return ConflictAnswer::Skip;
    return observer->Ask(info);
}

std::string CutForDisplay(std::string_view text, size_t maxCharacters)
{
    size_t characters = 0;
    size_t i = 0;
    while (i < text.size()) {
        // UTF-8 continuation bytes have the top bits 10, so only other bytes start a character.
        // With maxCharacters 2, "aéb" stops at the b: i is 3 and both bytes of é are kept.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (characters == maxCharacters)
                break;
            ++characters;
        }
        ++i;
    }
    return std::string(text.substr(0, i));
}

std::string FormatText(std::string_view format, std::initializer_list<std::string_view> arguments)
{
    std::string out;
    auto next = arguments.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            // A "%s" beyond the last argument vanishes. Inserted text is not scanned again, so a
            // file name that holds "%s" stays as it is.
            if (next != arguments.end())
                out.append(*next++);
            ++i;
            continue;
        }
        out.push_back(format[i]);
    }
    return out;
}

} // namespace orbica::transfer
