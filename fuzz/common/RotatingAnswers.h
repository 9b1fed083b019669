// The transfer harnesses' answers to name conflicts: every question in turn
// gets the next answer, renames included, so each path of the merge runs.
#pragma once

#include "catalogue/transfer/LibraryTransferJob.h"

namespace orbica::fuzzing {

class RotatingAnswers final : public transfer::TransferObserver {
public:
    void Notify() override {}
    transfer::ConflictAnswer Ask(transfer::MergeConflictInfo& info) override
    {
        const int code = 1 + static_cast<int>(m_next++ % 6);
        if (code == static_cast<int>(transfer::ConflictAnswer::Rename))
            info.name += " (2)";
        return static_cast<transfer::ConflictAnswer>(code);
    }

private:
    unsigned m_next = 0;
};

} // namespace orbica::fuzzing
