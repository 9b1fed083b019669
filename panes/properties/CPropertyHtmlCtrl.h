// The property pane's HTML control: its pages' "app:commit" and
// "app:reset" links (any letter case) go to the pane; other commands are
// ignored.
#pragma once

#include "ui/controls/CHtmlCtrl.h"

#include <functional>

namespace orbica::panes {

class CPropertyHtmlCtrl : public shell::CHtmlCtrl {
public:
    using shell::CHtmlCtrl::CHtmlCtrl;

    void SetCommandHandlers(std::function<void()> commit, std::function<void()> reset);
    void OnAppCmd(const QString& command) override;

private:
    std::function<void()> m_commit;
    std::function<void()> m_reset;
};

} // namespace orbica::panes
