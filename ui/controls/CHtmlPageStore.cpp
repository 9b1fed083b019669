#include "ui/controls/CHtmlPageStore.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

namespace orbica::shell {

namespace {
// Page URLs have no "/" in their path: a link "app:commit" in the page then
// resolves to "app:commit" itself rather than to a sibling of the page.
constexpr QLatin1StringView PAGE_PREFIX("page-");
}

QUrl CHtmlPageStore::Put(const QByteArray& html)
{
    const quint64 number = m_next++;
    m_pages.insert(number, html);
    return QUrl(QStringLiteral("app:page-%1").arg(number));
}

void CHtmlPageStore::Remove(const QUrl& url) { m_pages.remove(PageNumber(url)); }

quint64 CHtmlPageStore::PageNumber(const QUrl& url)
{
    if (url.scheme() != QLatin1String("app"))
        return 0;
    const QString path = url.path();
    if (!path.startsWith(PAGE_PREFIX))
        return 0;
    bool ok = false;
    const quint64 number = path.mid(PAGE_PREFIX.size()).toULongLong(&ok);
    return ok ? number : 0;
}

void CHtmlPageStore::requestStarted(QWebEngineUrlRequestJob* job)
{
    const quint64 number = PageNumber(job->requestUrl());
    auto page = m_pages.constFind(number);
    if (number == 0 || page == m_pages.constEnd()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(*page);
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
}

} // namespace orbica::shell
