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

// Orders items by key, equal keys by position, in at most eight counting
// passes of one byte each (passes over a byte all keys share are skipped).
// Stable: items that start in position order stay so among equal keys.
void SortByKey(std::vector<Keyed>& items)
{
    if (items.size() < RADIX_THRESHOLD) {
        std::sort(items.begin(), items.end(), [](const Keyed& a, const Keyed& b) {
            return a.key != b.key ? a.key < b.key : a.position < b.position;
        });
        return;
    }
    std::array<std::array<uint32_t, 256>, 8> counts{};
    for (const Keyed& item : items)
        for (int pass = 0; pass < 8; ++pass)
            ++counts[pass][(item.key >> (8 * pass)) & 0xFF];
    std::vector<Keyed> buffer(items.size());
    for (int pass = 0; pass < 8; ++pass) {
        std::array<uint32_t, 256>& count = counts[pass];
        if (count[(items.front().key >> (8 * pass)) & 0xFF] == items.size())
            continue; // every key has the same byte here
        uint32_t start = 0;
        for (uint32_t& slot : count) {
            const uint32_t n = slot;
            slot = start;
            start += n;
        }
        for (const Keyed& item : items)
            buffer[count[(item.key >> (8 * pass)) & 0xFF]++] = item;
        items.swap(buffer);
    }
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
    std::vector<Keyed> items(n);
    for (size_t i = 0; i < n; ++i)
        items[i] = {PackedBytes(key(i), shared), static_cast<uint32_t>(i)};
    SortByKey(items);

    // Keys equal in the packed bytes lie together, in position order: the
    // bytes after the shared prefix settle them.
    for (size_t first = 0; first < n;) {
        size_t last = first + 1;
        while (last < n && items[last].key == items[first].key)
            ++last;
        if (last - first > 1)
            std::stable_sort(items.begin() + static_cast<std::ptrdiff_t>(first),
                             items.begin() + static_cast<std::ptrdiff_t>(last), [&](const Keyed& a, const Keyed& b) {
                                 const std::string_view x = key(a.position), y = key(b.position);
                                 return x.substr(shared) < y.substr(shared);
                             });
        first = last;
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
