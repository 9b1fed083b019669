/*
 * Turns the fixed-width strings of an INQUIRY answer into one tidy display name, and tests names
 * against lists of known substrings. The tests ignore the case of the name and match anywhere in
 * it.
 */
#include "drives/InquiryName.h"

#include "drives/CDDriveInfo.h"

#include <algorithm>
#include <cctype>

namespace orbica::drives {

namespace {

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool ContainsAny(std::string_view name, std::initializer_list<std::string_view> needles)
{
    // Only the name is converted, so the needles must be written in upper case.
    const std::string upper = Upper(name);
    return std::any_of(needles.begin(), needles.end(),
                       [&](std::string_view needle) { return upper.find(needle) != std::string::npos; });
}

// Up to max characters, stopping at a terminating zero.
std::string_view Field(std::string_view text, size_t max)
{
    text = text.substr(0, std::min(max, text.size()));
    const size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

} // namespace

std::string BuildInquiryName(std::string_view vendor, std::string_view product, std::string_view revision)
{
    std::string_view trimmed = Field(revision, 4);
    while (!trimmed.empty() && trimmed.front() == ' ')
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.remove_suffix(1);
    // The fields are cut to their INQUIRY widths before joining, so padding or bytes beyond them
    // do not reach the name.
    std::string raw = std::string(Field(vendor, 8)) + " " + std::string(Field(product, 16));
    if (!trimmed.empty())
        raw += " V" + std::string(trimmed);
    std::string name;
    bool blank = true;
    for (char c : raw) {
        // Control characters count as blanks. A blank is only remembered here and written before
        // the next visible character, so the name neither starts nor ends with one: "ACME    CD  "
        // becomes "ACME CD".
        const bool space = c == ' ' || static_cast<unsigned char>(c) < 0x20;
        if (space) {
            blank = true;
            continue;
        }
        if (blank && !name.empty())
            name += ' ';
        blank = false;
        name += c;
    }
    // The cut comes last, after blanks are merged, so padding does not use up the length.
    if (name.size() > MAX_NAME_LENGTH)
        name.resize(MAX_NAME_LENGTH);
    return name;
}

bool IsVirtualDrive(std::string_view name)
{
    return ContainsAny(name, {"DISCINDISK", "GENERIC STEALTH", "FS_CDAWDM_2000CD", "HH DVD-ROM", "AXV CD",
                              "ZTEKWARE", "CD-VIP CD-ROM", "FANTOM", "SPACE DVD", "VAPOR"});
}

bool IsAcceptedVendor(std::string_view name)
{
    // The trailing blank is part of the match: "LG " is not found in "LGX DRIVE".
    return ContainsAny(name, {"LG ", "SAMSUNG ", "HP "});
}

} // namespace orbica::drives
