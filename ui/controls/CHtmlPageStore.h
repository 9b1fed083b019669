// Pages built in memory, served to the HTML controls under "app:page-<n>"
// (setHtml refuses pages over 2 MB). Only pages that were put in the store
// are served; every other "app:" request is refused.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QWebEngineUrlSchemeHandler>

namespace orbica::shell {

class CHtmlPageStore : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // Keeps a page and returns its URL.
    QUrl Put(const QByteArray& html);
    // Forgets a page (its URL then fails).
    void Remove(const QUrl& url);
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    // The number of a page URL, 0 when the URL is not one of ours.
    static quint64 PageNumber(const QUrl& url);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QHash<quint64, QByteArray> m_pages;  // page number -> UTF-8 HTML
    quint64 m_next = 1;
};

} // namespace orbica::shell
