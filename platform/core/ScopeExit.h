// Runs a function when a scope is left, by any way, unless dismissed: the
// undo of a step that has several ways out (returns and exceptions alike).
#pragma once

#include <utility>

namespace orbica {

template <typename Undo>
class ScopeExit {
public:
    explicit ScopeExit(Undo undo) : m_undo(std::move(undo)) {}
    ~ScopeExit()
    {
        if (m_armed)
            m_undo();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    // The step succeeded: nothing is undone.
    void Dismiss() { m_armed = false; }

private:
    Undo m_undo;
    bool m_armed = true;
};

} // namespace orbica
