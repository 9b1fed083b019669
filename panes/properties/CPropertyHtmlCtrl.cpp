/*
 * Compares an app command with two words, ignoring letter case, and calls the handler
 * SetCommandHandlers stored for it.
 */
#include "panes/properties/CPropertyHtmlCtrl.h"

namespace orbica::panes {

void CPropertyHtmlCtrl::SetCommandHandlers(std::function<void()> commit, std::function<void()> reset)
{
    m_commit = std::move(commit);
    m_reset = std::move(reset);
}

void CPropertyHtmlCtrl::OnAppCmd(const QString& command)
{
    // An unset handler makes its command do nothing, as calling an empty std::function would
    // throw.
    if (command.compare(QLatin1String("commit"), Qt::CaseInsensitive) == 0 && m_commit)
        m_commit();
    else if (command.compare(QLatin1String("reset"), Qt::CaseInsensitive) == 0 && m_reset)
        m_reset();
}

} // namespace orbica::panes
