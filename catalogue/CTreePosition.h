// One node of the open library as the library tree shows it: a category, an
// entry (a disc or an enrolled folder) inside a category, or the library node.
//
// The position is its category path (it is a CategoryPath: the numbers "g"
// of the nested categories from the top down) plus the entry's own number,
// the label of the tree item it was taken from and its kind. Windows that
// show a node keep a copy and compare it with theCurrentPosition to see
// whether the selection moved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTreePosition : public std::vector<uint16_t> {
public:
    static constexpr uint8_t KIND_CATEGORY = 0;
    static constexpr uint8_t KIND_ENTRY = 1;
    static constexpr uint8_t KIND_LIBRARY = 2;
    static constexpr uint8_t KIND_NOT_SET = 255;

    uint16_t entryNumber = 0;       // "g" of the entry inside the last category; 0 for a category or the library
    std::string text;               // label of the library-tree item
    uint8_t kind = KIND_NOT_SET;    // KIND_CATEGORY, KIND_ENTRY, KIND_LIBRARY or KIND_NOT_SET

    CTreePosition() = default;

    // The category numbers as a path (the position itself).
    const std::vector<uint16_t>& categoryPath() const { return *this; }

    // Equal when the category numbers (count and order), the entry number, the
    // text (letter case counts) and the kind are equal.
    bool operator==(const CTreePosition& other) const;
    bool operator!=(const CTreePosition& other) const { return !(*this == other); }

    // Back to the state after construction: no numbers, entry 0, empty text,
    // kind not set.
    void Reset();
};

// True when a and b hold the same numbers in the same order.
bool WordArraysEqual(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b);

// The node selected in the library tree. It belongs to the user-interface
// thread: workers are handed a copy when they start.
extern CTreePosition theCurrentPosition;
