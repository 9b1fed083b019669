#include "panes/files/FileListOrder.h"

#include "platform/text/CaseFold.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <array>

namespace orbica::panes {

namespace {

// One item to order: its key (or the first bytes of it) and its position.
struct Keyed {
    uint64_t key;
    uint32_t position;
};

// Below this many items a comparison sort is quicker than the passes of
// the radix sort.
constexpr size_t RADIX_THRESHOLD = 256;

// Orders the n items by key, equal keys by position, in at most eight
// counting passes of one byte each (passes over a byte all keys share are
// skipped); buffer is scratch space. Stable: items that start in position
// order stay so among equal keys.
void SortByKey(Keyed* items, size_t n, std::vector<Keyed>& buffer)
{
    if (n < RADIX_THRESHOLD) {
        std::sort(items, items + n, [](const Keyed& a, const Keyed& b) {
            return a.key != b.key ? a.key < b.key : a.position < b.position;
        });
        return;
    }
    std::array<std::array<uint32_t, 256>, 8> counts{};
    for (size_t i = 0; i < n; ++i)
        for (int pass = 0; pass < 8; ++pass)
            ++counts[pass][(items[i].key >> (8 * pass)) & 0xFF];
    if (buffer.size() < n)
        buffer.resize(n);
    Keyed* from = items;
    Keyed* to = buffer.data();
    for (int pass = 0; pass < 8; ++pass) {
        std::array<uint32_t, 256>& count = counts[pass];
        if (count[(from[0].key >> (8 * pass)) & 0xFF] == n)
            continue; // every key has the same byte here
        uint32_t start = 0;
        for (uint32_t& slot : count) {
            const uint32_t here = slot;
            slot = start;
            start += here;
        }
        for (size_t i = 0; i < n; ++i)
            to[count[(from[i].key >> (8 * pass)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + n, items);
}

void SortByKey(std::vector<Keyed>& items)
{
    std::vector<Keyed> buffer;
    if (!items.empty())
        SortByKey(items.data(), items.size(), buffer);
}

// The eight bytes of key from offset on, the first the highest (missing
// bytes are 0: a shorter key orders first unless the next bytes are 0 too,
// which the comparison of the rest then settles).
uint64_t PackedBytes(std::string_view key, size_t offset)
{
    uint64_t packed = 0;
    for (size_t i = 0; i < 8; ++i) {
        packed <<= 8;
        if (offset + i < key.size())
            packed |= static_cast<unsigned char>(key[offset + i]);
    }
    return packed;
}

} // namespace

void AppendLoweredKey(std::string_view text, std::string& key)
{
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            key.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte));
            ++i;
            continue;
        }
        text::AppendUtf8(key, text::ToLowerCodePoint(text::DecodeUtf8(text, i)));
    }
}

std::vector<uint32_t> OrderByLoweredText(const std::vector<std::string_view>& texts)
{
    const size_t n = texts.size();
    // Every key in one block: keys[i] is bytes [starts[i], starts[i + 1]).
    std::string bytes;
    size_t total = 0;
    for (std::string_view text : texts)
        total += text.size();
    bytes.reserve(total + total / 8);
    std::vector<size_t> starts(n + 1);
    for (size_t i = 0; i < n; ++i) {
        starts[i] = bytes.size();
        AppendLoweredKey(texts[i], bytes);
    }
    starts[n] = bytes.size();
    auto key = [&](size_t i) { return std::string_view(bytes).substr(starts[i], starts[i + 1] - starts[i]); };

    // The prefix every key shares decides nothing.
    size_t shared = n ? key(0).size() : 0;
    for (size_t i = 1; i < n && shared; ++i) {
        const std::string_view a = key(0), b = key(i);
        shared = std::min(shared, static_cast<size_t>(std::mismatch(a.begin(), a.begin() + std::min(shared, b.size()),
                                                                     b.begin()).first - a.begin()));
    }
    // Sorted by eight bytes at a time: keys equal in those bytes lie
    // together, in position order, and are sorted again by the next eight
    // (a small group by comparing what is left of their keys).
    std::vector<Keyed> items(n);
    for (size_t i = 0; i < n; ++i)
        items[i] = {PackedBytes(key(i), shared), static_cast<uint32_t>(i)};
    std::vector<Keyed> buffer;
    if (n)
        SortByKey(items.data(), n, buffer);
    struct Group {
        size_t first, last, offset; // items [first, last) sorted by the bytes before offset + 8
    };
    std::vector<Group> groups{{0, n, shared}};
    while (!groups.empty()) {
        const Group group = groups.back();
        groups.pop_back();
        for (size_t first = group.first; first < group.last;) {
            size_t last = first + 1;
            size_t longest = key(items[first].position).size();
            while (last < group.last && items[last].key == items[first].key)
                longest = std::max(longest, key(items[last++].position).size());
            const size_t count = last - first;
            const size_t next = group.offset + 8;
            if (count > 1 && longest > next) {
                if (count < RADIX_THRESHOLD) {
                    const size_t offset = group.offset;
                    std::stable_sort(items.begin() + static_cast<std::ptrdiff_t>(first),
                                     items.begin() + static_cast<std::ptrdiff_t>(last),
                                     [&](const Keyed& a, const Keyed& b) {
                                         const std::string_view x = key(a.position), y = key(b.position);
                                         return x.substr(std::min(offset, x.size())) < y.substr(std::min(offset, y.size()));
                                     });
                } else {
                    for (size_t i = first; i < last; ++i)
                        items[i].key = PackedBytes(key(items[i].position), next);
                    SortByKey(items.data() + first, count, buffer);
                    groups.push_back({first, last, next});
                }
            }
            first = last;
        }
    }
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = items[i].position;
    return order;
}

std::vector<uint32_t> OrderByNumber(const std::vector<int64_t>& numbers)
{
    std::vector<Keyed> items(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) // the sign bit flipped: unsigned order is signed order
        items[i] = {static_cast<uint64_t>(numbers[i]) ^ (uint64_t{1} << 63), static_cast<uint32_t>(i)};
    SortByKey(items);
    std::vector<uint32_t> order(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        order[i] = items[i].position;
    return order;
}

} // namespace orbica::panes
