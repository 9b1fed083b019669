// The interface of Docforge's one class, rtfCtl: a writer of catalogue
// reports as one RTF file, driven step by step by the RTF report stylesheet.
// Every writing "get" appends one piece of the document and returns the
// result text "A". Texts are UTF-8; every argument but WriteString's is
// escaped for RTF, so no value can end a group or insert a control word.
//
// The program reaches the class through the class table (Docforge registers
// it while the report window is open) and never links libDocforge itself,
// so this header holds only the interface and its identifiers.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/ComResult.h"
#include "platform/core/Error.h"

#include <optional>
#include <string>
#include <vector>

namespace orbica::docforge {

inline constexpr const char* RTF_CTL_CLSID = "{142E3E6F-FF2B-4EE1-9219-5F807C3C45AF}";
inline constexpr const char* RTF_CTL_IID = "{C0C461CF-A123-4633-A306-DBF25A8CE768}";
inline constexpr const char* DOCFORGE_TYPELIB_ID = "{95C5362F-5E47-4DB3-A09D-38F7743C9468}";
inline constexpr const char* DOCFORGE_APPID = "{DBBB13E4-DD9B-423C-8A6E-A51F10028A66}";
inline constexpr const char* RTF_CTL_PROGID = "Docforge.rtfCtl.1";
inline constexpr const char* RTF_CTL_VERSION_INDEPENDENT_PROGID = "Docforge.rtfCtl";
inline constexpr const char* RTF_CTL_DESCRIPTION = "rtfCtl Class";
// The namespace under which the RTF stylesheet calls the writer.
inline constexpr const char* RTF_EXTENSION_NAMESPACE = "urn:rtf-object";
inline constexpr const char* DOCFORGE_FILE = "libDocforge.so";

class IrtfCtl {
public:
    virtual ~IrtfCtl() = default;

    // The output path; nullopt before any put.
    virtual com::HRESULT get_OutFileName(std::optional<std::string>* path) const = 0;
    // Stores the path; an unfinished file of an earlier path is abandoned.
    virtual com::HRESULT put_OutFileName(const std::string& path) = 0;
    virtual com::HRESULT get_StorageFile(std::optional<std::string>* path) const = 0;
    // Leaves token mode: covers come from the compound file at path.
    virtual com::HRESULT put_StorageFile(const std::string& path) = 0;

    // One writing step by its property name ("StartWrite", "WriteFileCDPart",
    // ...) with its arguments as texts (flags: "0"/"" false, else true).
    // E_INVALIDARG for a wrong argument count, DISP_E_MEMBERNOTFOUND for an
    // unknown name. result receives "A".
    virtual com::HRESULT Invoke(const std::string& property, const std::vector<std::string>& arguments,
                                std::string* result) = 0;

    // Closes the unfinished document and removes it: the target path is
    // left as it was. Used after a failed transformation.
    virtual void Abandon() = 0;
    // Why the document failed since StartWrite (creation, a write, the
    // final rename); Ok while everything went well.
    virtual Error failure() const = 0;
};

} // namespace orbica::docforge
