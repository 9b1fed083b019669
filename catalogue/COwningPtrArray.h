// An array of pointers that owns what they point to: deleting the array
// deletes every element that is not null.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <typename T>
class COwningPtrArray {
public:
    COwningPtrArray() = default;
    COwningPtrArray(const COwningPtrArray&) = delete;
    COwningPtrArray& operator=(const COwningPtrArray&) = delete;
    COwningPtrArray(COwningPtrArray&&) noexcept = default;
    COwningPtrArray& operator=(COwningPtrArray&&) noexcept = default;

    // Takes ownership of element (which may be null) and appends it; returns
    // the element count after the append.
    int Add(T* element)
    {
        m_elements.emplace_back(element);
        return static_cast<int>(m_elements.size());
    }
    int Add(std::unique_ptr<T> element)
    {
        m_elements.push_back(std::move(element));
        return static_cast<int>(m_elements.size());
    }

    // The element at index; index must lie inside the array.
    T* GetAt(int index) const { return m_elements.at(static_cast<size_t>(index)).get(); }
    int GetSize() const { return static_cast<int>(m_elements.size()); }

    // Deletes every element and empties the array.
    void RemoveAll() { m_elements.clear(); }

private:
    std::vector<std::unique_ptr<T>> m_elements; // owned elements, null allowed
};
