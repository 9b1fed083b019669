// The VS_VERSIONINFO tree of a version resource, parsed once, answering the
// queries that the Windows version API answers by path:
//   "\"                                 the fixed file information block
//   "\VarFileInfo\Translation"          language id / code page pairs
//   "\StringFileInfo\040904B0\Key"      a string value
// Keys compare without regard to ASCII case. Every node is bounded by its
// parent; a node whose length does not advance ends its parent's children.
#pragma once

#include "platform/core/Error.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbica::peversion {

class VersionInfoBlock {
public:
    static constexpr uint32_t FIXED_SIGNATURE = 0xFEEF04BD;
    static constexpr size_t FIXED_BLOCK_BYTES = 52; // 13 32-bit words
    static constexpr size_t MAX_NODES = 4096;
    static constexpr int MAX_DEPTH = 6;

    struct Translation {
        uint16_t language = 0; // Windows language id (0x0409)
        uint16_t codePage = 0; // 1200 for UTF-16, 1252, ...
    };
    // The fixed block in the resource's word order: signature, struct
    // version, file version MS, file version LS, product version MS, product
    // version LS, flags mask, flags, OS, type, subtype, date MS, date LS.
    using FixedBlock = std::array<uint32_t, 13>;

    // Parses resource bytes, the 32-bit form (UTF-16 keys and texts) or, with
    // sixteenBit, the form of NE images (no type word, ANSI keys and texts).
    // Corrupt when the root node is unusable; nodes below it that do not fit
    // are dropped.
    Error parse(const uint8_t* data, size_t size, bool sixteenBit = false);

    // The value bytes of the node at path ("\" is the root); false when the
    // path is not there. isText tells whether the node holds UTF-16 text.
    bool queryValue(std::string_view path, std::string_view& value, bool& isText) const;

    // The fixed block; false when it is absent, shorter than 52 bytes or its
    // signature is not FIXED_SIGNATURE.
    bool fixedBlock(FixedBlock& out) const;
    // "\VarFileInfo\Translation" read as pairs; false when absent.
    bool translations(std::vector<Translation>& out) const;
    // The string tables under "\StringFileInfo", by the language and code
    // page of their "LLLLCCCC" names, in stored order; false when none.
    bool stringTables(std::vector<Translation>& out) const;
    // The string value of key under "\StringFileInfo\LLLLCCCC", up to its
    // first zero (16-bit form: converted from code page codePage, 1252 when
    // 0); false when not there.
    bool stringValue(uint16_t language, uint16_t codePage, std::string_view key, std::u16string& out) const;

private:
    struct Node {
        std::u16string key;   // szKey
        size_t valueOffset;   // first value byte, in m_data
        size_t valueSize;     // value bytes, within the node
        bool isText;          // wType 1
        int firstChild;       // index in m_nodes, -1 when none
        int nextSibling;      // index in m_nodes, -1 when none
    };

    int parseNode(size_t offset, size_t end, int depth);
    int findChild(int parent, std::string_view key) const;

    std::vector<uint8_t> m_data; // copy of the resource bytes
    bool m_sixteenBit = false;   // the form of NE images
    std::vector<Node> m_nodes;   // m_nodes[0] is the root once parsed
};

} // namespace orbica::peversion
