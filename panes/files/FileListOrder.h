// The orders of the files pane's columns, made from keys computed once per
// item: texts lower-cased code point by code point (compared byte by byte,
// which is code-point order), numbers as they are. Equal keys keep their
// positions' order, as a stable sort would.
//
// Text keys are sorted eight bytes at a time, packed into a number, from
// after the prefix every key shares ("IMG_", "File 00"): keys equal in those
// bytes are sorted by the next eight, and a small group of them by comparing
// the rest of their bytes. No whole keys are compared.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbica::panes {

// Appends text lower-cased to key: comparing two keys byte by byte orders
// them as a comparison of the lower-cased texts code point by code point.
void AppendLoweredKey(std::string_view text, std::string& key);

// The positions 0..n-1 of texts, ordered by their lower-cased keys.
std::vector<uint32_t> OrderByLoweredText(const std::vector<std::string_view>& texts);

// The positions 0..n-1 of numbers, ordered by value.
std::vector<uint32_t> OrderByNumber(const std::vector<int64_t>& numbers);

} // namespace orbica::panes
