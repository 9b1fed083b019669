/*
 * Turns the report's XML into an RTF file by running a transformation whose text output is thrown
 * away: the document comes from the calls the stylesheet makes on the way. SaveReportRtf asks the
 * class table for the writer and takes no session as an argument, so a DocforgeSession must have
 * been opened before and still be alive. One writer object serves the whole save, and its
 * failure() is preferred to the transformation's own error.
 */
#include "reports/report/ReportRtfSave.h"

#include "Docforge/IrtfCtl.h"
#include "platform/com/ClassTable.h"
#include "platform/xml/XsltTransform.h"

#include <sys/stat.h>

namespace orbica::report {

namespace {

// The writer's steps the stylesheet may call, each as "get-" + name.
constexpr const char* STEPS[] = {
    "StartWrite",        "EndWrite",          "WriteHeaderFooter",          "WriteSimpleCatTableHeader",
    "WriteString",       "WriteSimpleCatRow", "WriteSummary",               "WriteWithFileAudioCategory",
    "WriteFileCDPart",   "WriteFileItemPart", "WriteAudioCDPart",           "WriteAudioItemPart"};

} // namespace

DocforgeSession::~DocforgeSession()
{
    if (m_registered)
        m_server.UnregisterServer();
}

Error DocforgeSession::Open(const std::string& programFolder)
{
    if (m_registered)
        return {};
    if (Error error = m_server.Load(programFolder + "/" + docforge::DOCFORGE_FILE))
        return error;
    // Both signs are needed: a success code with no class found still counts as a failure.
    bool found = false;
    const com::HRESULT result = m_server.RegisterServer(&found);
    if (!found || result != com::S_OK)
        return Error(ErrorCode::Unsupported, std::string(docforge::DOCFORGE_FILE) + " could not be registered (" +
                                                 com::DescribeResult(result) + ")");
    // Set last, so after a failed Open the destructor does not unregister what was never
    // registered.
    m_registered = true;
    return {};
}

Error SaveReportRtf(const std::string& reportXml, const std::string& rtfStylesheet, const std::string& baseUri,
                    const std::vector<std::pair<std::string, std::string>>& parameters, const std::string& path)
{
    // object stays in scope to the end of the function, because writer and the extension functions
    // hold only a raw pointer.
    std::shared_ptr<com::ComObject> object = com::ClassTable::Instance().CreateInstance(docforge::RTF_CTL_PROGID);
    auto* writer = object ? object->As<docforge::IrtfCtl>(com::InterfaceId::RtfCtl) : nullptr;
    if (!writer)
        return Error(ErrorCode::NotFound, RTF_COMPONENT_MISSING);
    if (rtfStylesheet.empty())
        return Error(ErrorCode::NotFound, "the RTF stylesheet is missing");
    std::unique_ptr<xml::XsltStylesheet> stylesheet;
    // Compiled before the writer hears of the path, so a broken stylesheet ends the save early.
    if (Error error = xml::XsltStylesheet::Compile(rtfStylesheet, baseUri, &stylesheet))
        return error;
    if (com::Failed(writer->put_OutFileName(path)))
        return Error(ErrorCode::InvalidArgument, "the output path was refused");

    xml::XsltExtensions extensions;
    extensions.namespaceUri = docforge::RTF_EXTENSION_NAMESPACE;
    for (const char* step : STEPS)
        extensions.functions.emplace_back(
            std::string("get-") + step,
            [writer, name = std::string(step)](const std::vector<std::string>& arguments, std::string* result) {
                const com::HRESULT hr = writer->Invoke(name, arguments, result);
                if (com::Succeeded(hr))
                    return Error();
                // The writer's own error names the cause better than the result code, which is
                // described only when there is none.
                if (Error failure = writer->failure())
                    return failure;
                return Error(ErrorCode::InvalidArgument, name + ": " + com::DescribeResult(hr));
            });
    std::string ignored;
    Error error = stylesheet->Transform(reportXml, parameters, &extensions, &ignored);
    if (!error) {
        std::string result;
        writer->Invoke("EndWrite", {}, &result); // closes a document the stylesheet left open
        error = writer->failure();
    }
    if (error) {
        writer->Abandon();
        if (Error failure = writer->failure())
            return failure; // the write that failed says more than the stopped transformation
        return error;
    }
    // A transformation can succeed without calling a single step, and then there may be no file at
    // path.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return Error(ErrorCode::Corrupt, "the RTF stylesheet wrote no document");
    return {};
}

} // namespace orbica::report
