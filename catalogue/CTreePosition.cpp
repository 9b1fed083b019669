#include "catalogue/CTreePosition.h"

CTreePosition theCurrentPosition;

bool CTreePosition::operator==(const CTreePosition& other) const
{
    return WordArraysEqual(*this, other) && entryNumber == other.entryNumber && text == other.text
        && kind == other.kind;
}

void CTreePosition::Reset()
{
    clear();
    entryNumber = 0;
    text.clear();
    kind = KIND_NOT_SET;
}

bool WordArraysEqual(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    return a == b;
}
