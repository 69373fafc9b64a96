#pragma once

#include "base/Exceptions.h"

#include <algorithm>
#include <vector>

// Ordered array with checked indices: an index outside the array raises
// CInvalidArgException.
template <class T>
class CArray {
public:
    virtual ~CArray() = default;

    int GetSize() const { return static_cast<int>(m_data.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_data.empty(); }

    T& ElementAt(int index)
    {
        Check(index, GetSize());
        return m_data[static_cast<size_t>(index)];
    }
    const T& ElementAt(int index) const
    {
        Check(index, GetSize());
        return m_data[static_cast<size_t>(index)];
    }
    T& operator[](int index) { return ElementAt(index); }
    const T& operator[](int index) const { return ElementAt(index); }
    T GetAt(int index) const { return ElementAt(index); }
    void SetAt(int index, T value) { ElementAt(index) = std::move(value); }

    int Add(T value)
    {
        m_data.push_back(std::move(value));
        return GetSize() - 1;
    }
    void InsertAt(int index, T value)
    {
        Check(index, GetSize() + 1);
        // Appending and rotating into place also keeps GCC 12 from warning
        // falsely about vector::insert.
        m_data.push_back(std::move(value));
        std::rotate(m_data.begin() + index, m_data.end() - 1, m_data.end());
    }
    void RemoveAt(int index, int count = 1)
    {
        if (count < 0 || index < 0 || index > GetSize() - count)
            throw CInvalidArgException();
        m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
    }
    void RemoveAll() { m_data.clear(); }
    void Copy(const CArray& other) { m_data.assign(other.m_data.begin(), other.m_data.end()); }

    auto begin() { return m_data.begin(); }
    auto end() { return m_data.end(); }
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

private:
    static void Check(int index, int limit)
    {
        if (index < 0 || index >= limit)
            throw CInvalidArgException();
    }

    std::vector<T> m_data;
};

// An array of pointers that owns what they point to. Removing single elements
// hands them over; RemoveAll with deletion and the destructor delete them.
template <class P>
class CAutoDeletePtrArray : public CArray<P> {
public:
    CAutoDeletePtrArray() = default;
    CAutoDeletePtrArray(const CAutoDeletePtrArray&) = delete;
    CAutoDeletePtrArray& operator=(const CAutoDeletePtrArray&) = delete;
    ~CAutoDeletePtrArray() override { RemoveAll(true); }

    void RemoveAll(bool bDelete = true)
    {
        if (bDelete) {
            for (P p : *this)
                delete p;
        }
        CArray<P>::RemoveAll();
    }
    // Takes the last element out without deleting it. The array must not be empty.
    P RemoveLast()
    {
        const int last = this->GetSize() - 1;
        P p = this->GetAt(last);
        this->RemoveAt(last);
        return p;
    }
};
