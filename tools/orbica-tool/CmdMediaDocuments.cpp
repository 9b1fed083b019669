// Record printers of "orbica-tool media" for documents and executables:
// Office compound documents and RTF (tag_OFFICEPROPS), PDF (tag_PDFSummary),
// HTML pages (tag_HTMLInfo) and executable modules (tag_ModuleInfo), chosen
// by extension as the scanner chooses the reader. Each reader gets the
// scanner's 4096-byte scratch buffer; an invalid record exits with 1.
#include "tools/orbica-tool/MediaRecordPrinters.h"

#include "OrbicaMedia/CExecutable.h"
#include "OrbicaMedia/CHTMLExtract.h"
#include "OrbicaMedia/COfficeExtract.h"
#include "OrbicaMedia/CPDFExtract.h"

#include <cstdio>

namespace orbica::tool {

namespace {

constexpr int SCRATCH_BYTES = 4096;

int NotRead(const std::string& path, const char* kind)
{
    std::fprintf(stderr, "orbica-tool: %s: not read as %s\n", path.c_str(), kind);
    return 1;
}

int PrintOffice(const std::string& path)
{
    char scratch[SCRATCH_BYTES];
    COfficeExtract office(path.c_str(), scratch, SCRATCH_BYTES);
    const COfficeExtract::tag_OFFICEPROPS* props = office.getOfficefileInfo();
    if (!props)
        return NotRead(path, "an Office document or RTF file");
    PrintMediaField("title", props->title);
    PrintMediaField("subject", props->subject);
    PrintMediaField("author", props->author);
    PrintMediaField("keywords", props->keywords);
    PrintMediaField("comments", props->comments);
    PrintMediaField("template", props->templateName);
    PrintMediaField("lastauthor", props->lastAuthor);
    PrintMediaField("appname", props->appName);
    PrintMediaField("revision", props->revNumber);
    PrintMediaField("pagecount", props->pageCount);
    PrintMediaField("edittime", props->editTime);
    PrintMediaField("lastprinted", props->lastPrinted);
    PrintMediaField("created", props->created);
    PrintMediaField("lastsaved", props->lastSaved);
    return 0;
}

int PrintPdf(const std::string& path)
{
    char scratch[SCRATCH_BYTES];
    CPDFExtract pdf(path.c_str(), scratch, SCRATCH_BYTES);
    const CPDFExtract::tag_PDFSummary* summary = pdf.getPDFInfo();
    if (!summary)
        return NotRead(path, "a PDF file");
    PrintMediaField("title", summary->title);
    PrintMediaField("subject", summary->subject);
    PrintMediaField("author", summary->author);
    PrintMediaField("keywords", summary->keywords);
    PrintMediaField("creator", summary->creator);
    PrintMediaField("producer", summary->producer);
    PrintMediaField("version", summary->pdfVersion);
    PrintMediaField("creationdate", summary->creationDate);
    PrintMediaField("moddate", summary->modDate);
    PrintMediaField("pagecount", int64_t(summary->pageCount));
    return 0;
}

int PrintHtml(const std::string& path)
{
    char scratch[SCRATCH_BYTES];
    CHTMLExtract page(path.c_str(), scratch, SCRATCH_BYTES, "");
    const CHTMLExtract::tag_HTMLInfo* info = page.getHtmlInfo();
    if (!info)
        return NotRead(path, "an HTML page with a title or description");
    PrintMediaField("title", info->title);
    PrintMediaField("description", info->description);
    PrintMediaField("keywords", info->keywords);
    return 0;
}

int PrintModule(const std::string& path)
{
    char scratch[SCRATCH_BYTES];
    CExecutable module(path.c_str(), scratch, SCRATCH_BYTES);
    const CExecutable::tag_ModuleInfo* info = module.getfileInfo();
    if (!info)
        return NotRead(path, "an executable with version information");
    PrintMediaField("comments", info->comments);
    PrintMediaField("companyname", info->companyName);
    PrintMediaField("filedescription", info->fileDescription);
    PrintMediaField("fileversion", info->fileVersion);
    PrintMediaField("languages", info->languages);
    PrintMediaField("internalname", info->internalName);
    PrintMediaField("legalcopyright", info->legalCopyright);
    PrintMediaField("legaltrademarks", info->legalTrademarks);
    PrintMediaField("originalfilename", info->originalFilename);
    PrintMediaField("productname", info->productName);
    PrintMediaField("productversion", info->productVersion);
    PrintMediaField("specialbuild", info->specialBuild);
    return 0;
}

MediaPrinterRegistrar officePrinter(
    {".doc", ".dot", ".eml", ".ldb", ".lko", ".mad", ".maf", ".maq", ".mar", ".mat", ".mdb", ".mde", ".mer",
     ".mmf", ".msc", ".msi", ".msp", ".ppi", ".pps", ".ppt", ".pwz", ".pxl", ".qef", ".rtf", ".vsd", ".vss",
     ".vsw", ".wab", ".wpg", ".wpk", ".wpm", ".wpt", ".xla", ".xlb", ".xlc", ".xld", ".xlk", ".xll", ".xlm",
     ".xls", ".xlv", ".xlw"},
    PrintOffice);
MediaPrinterRegistrar pdfPrinter({".pdf"}, PrintPdf);
MediaPrinterRegistrar htmlPrinter({".hta", ".htm", ".html", ".htt", ".htx", ".jsp", ".php", ".php3", ".phtml"},
                                  PrintHtml);
MediaPrinterRegistrar modulePrinter({".exe", ".dll", ".ocx", ".ole", ".olb", ".sys", ".vbx", ".vxd"}, PrintModule);

} // namespace

} // namespace orbica::tool
