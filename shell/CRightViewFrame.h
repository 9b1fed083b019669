// The right-hand view's frame: a title strip, the location line and the area
// where the panes of the selected node are shown.
#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace orbica::shell {

class CRightViewFrame : public QWidget {
    Q_OBJECT
public:
    explicit CRightViewFrame(QWidget* parent = nullptr);

    void SetTitle(const QString& text);
    void SetLocationText(const QString& text);
    QString title() const;
    QString locationText() const;

    // The area that holds the panes.
    QStackedWidget* pageArea() const { return m_pages; }

private:
    QLabel* m_title = nullptr;     // title strip
    QLabel* m_location = nullptr;  // location line (child 2316)
    QStackedWidget* m_pages = nullptr;
};

} // namespace orbica::shell
