#include "shell/LibrarySchemeHandler.h"

#include "ui/controls/CHtmlCtrl.h"

#include "platform/com/ClassTable.h"
#include "platform/com/InternetProtocol.h"

#include <QBuffer>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace orbica::shell {

namespace {

// Collects nothing: the data is read after Start returns.
class NullSink : public com::IInternetProtocolSink {
public:
    com::HRESULT Switch(const com::ProtocolData&) override { return com::S_OK; }
    com::HRESULT ReportProgress(uint32_t, const std::string&) override { return com::S_OK; }
    com::HRESULT ReportData(uint32_t, uint64_t, uint64_t) override { return com::S_OK; }
    com::HRESULT ReportResult(com::HRESULT, uint32_t, const std::string&) override { return com::S_OK; }
};

} // namespace

void LibrarySchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    std::shared_ptr<com::ComObject> object = com::ClassTable::Instance().CreateProtocolHandler("orbica");
    auto* protocol = object ? object->As<com::IInternetProtocol>(com::InterfaceId::InternetProtocol) : nullptr;
    if (!protocol) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    NullSink sink;
    const std::string url = job->requestUrl().toString(QUrl::FullyEncoded).toStdString();
    if (protocol->Start(url, &sink, 0) != com::S_OK) {
        protocol->Terminate(0);
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QByteArray data;
    char chunk[64 * 1024];
    uint32_t read = 0;
    com::HRESULT result;
    do {
        result = protocol->Read(chunk, sizeof chunk, &read);
        data.append(chunk, static_cast<qsizetype>(read));
    } while (result == com::S_OK && read > 0);
    protocol->Terminate(0);

    // The type comes from the bytes, as the stream carries none.
    QByteArray mimeType = QMimeDatabase().mimeTypeForData(data).name().toLatin1();
    auto* buffer = new QBuffer(job);
    buffer->setData(data);
    job->reply(mimeType, buffer);
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

void RegisterWebSchemes()
{
    QWebEngineUrlScheme library("orbica");
    library.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    library.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                     QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(library);

    QWebEngineUrlScheme app("app");
    app.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    app.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                 QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(app);
}

void InstallWebSchemeHandlers()
{
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    if (!profile->urlSchemeHandler("orbica"))
        profile->installUrlSchemeHandler("orbica", new LibrarySchemeHandler(profile));
    if (!profile->urlSchemeHandler("app"))
        profile->installUrlSchemeHandler("app", new AppSchemeHandler(profile));
    // The HTML controls' own profile shows the library's pictures too.
    CHtmlCtrl::SetLibrarySchemeHandler(new LibrarySchemeHandler(CHtmlCtrl::Profile()));
}

} // namespace orbica::shell
