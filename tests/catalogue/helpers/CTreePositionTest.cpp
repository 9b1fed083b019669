#include "catalogue/CTreePosition.h"

#include <gtest/gtest.h>

namespace {

CTreePosition Position(std::vector<uint16_t> numbers, uint16_t entry, const char* text, uint8_t kind)
{
    CTreePosition position;
    position.assign(numbers.begin(), numbers.end());
    position.entryNumber = entry;
    position.text = text;
    position.kind = kind;
    return position;
}

// A lookup that takes a category path, as the node lookups do.
size_t Depth(const std::vector<uint16_t>& path) { return path.size(); }

} // namespace

TEST(HelpersTreePosition, Equality)
{
    EXPECT_EQ(CTreePosition(), CTreePosition());
    EXPECT_EQ(CTreePosition().kind, CTreePosition::KIND_NOT_SET);

    const CTreePosition base = Position({1, 2}, 3, "Rock", CTreePosition::KIND_ENTRY);
    EXPECT_EQ(base, Position({1, 2}, 3, "Rock", CTreePosition::KIND_ENTRY));
    const CTreePosition different[] = {
        Position({1, 2}, 3, "rock", CTreePosition::KIND_ENTRY),      // text case
        Position({1, 2, 0}, 3, "Rock", CTreePosition::KIND_ENTRY),   // one more number
        Position({2, 1}, 3, "Rock", CTreePosition::KIND_ENTRY),      // order
        Position({1, 2}, 4, "Rock", CTreePosition::KIND_ENTRY),      // entry
        Position({1, 2}, 3, "Rock", CTreePosition::KIND_CATEGORY),   // kind
    };
    for (const CTreePosition& other : different) {
        EXPECT_NE(base, other);
        EXPECT_FALSE(base == other);
    }
    EXPECT_TRUE(WordArraysEqual({1, 2}, {1, 2}));
    EXPECT_FALSE(WordArraysEqual({1, 2}, {1, 2, 0}));
}

TEST(HelpersTreePosition, CopiesAreIndependentAndResetClears)
{
    CTreePosition source = Position({4, 5}, 6, "Jazz", CTreePosition::KIND_ENTRY);
    CTreePosition copy;
    copy = source;
    EXPECT_EQ(copy, source);
    source.push_back(9);
    source[0] = 7;
    source.text = "Blues";
    EXPECT_EQ(copy, Position({4, 5}, 6, "Jazz", CTreePosition::KIND_ENTRY));
    EXPECT_EQ(Depth(copy), 2u);

    copy.Reset();
    EXPECT_EQ(copy, CTreePosition());
    theCurrentPosition = source;
    theCurrentPosition.Reset();
    EXPECT_EQ(theCurrentPosition, CTreePosition());
}
