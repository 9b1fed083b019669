// The display name of a drive from its INQUIRY strings, and the name filters
// of the enumeration.
#pragma once

#include <string>
#include <string_view>

namespace orbica::drives {

// "VENDOR CD-RW UNIT 52X V1.0": vendor (8 characters at most), product (16),
// then "V" and the revision (4, trimmed; left out when blank); runs of blanks
// become one; at most 29 characters.
std::string BuildInquiryName(std::string_view vendor, std::string_view product, std::string_view revision);

// An emulated drive, never listed.
bool IsVirtualDrive(std::string_view name);
// A vendor listed without the capability test ("LG ", "SAMSUNG ", "HP ").
bool IsAcceptedVendor(std::string_view name);

} // namespace orbica::drives
