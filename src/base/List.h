#pragma once

#include "base/Exceptions.h"

#include <list>

// Doubly linked list; taking from an empty list raises CInvalidArgException.
template <class T>
class CList {
public:
    virtual ~CList() = default;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    void AddTail(T value) { m_items.push_back(std::move(value)); }
    T& GetTail()
    {
        NotEmpty();
        return m_items.back();
    }
    const T& GetTail() const
    {
        NotEmpty();
        return m_items.back();
    }
    T RemoveHead()
    {
        NotEmpty();
        T value = std::move(m_items.front());
        m_items.pop_front();
        return value;
    }
    T RemoveTail()
    {
        NotEmpty();
        T value = std::move(m_items.back());
        m_items.pop_back();
        return value;
    }
    void RemoveAll() { m_items.clear(); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void NotEmpty() const
    {
        if (m_items.empty())
            throw CInvalidArgException();
    }

    std::list<T> m_items;
};

// A list of pointers that owns what they point to: RemoveAll and the
// destructor delete every element from the head to the tail; RemoveHead and
// RemoveTail hand the pointer over.
template <class P>
class CAutoDeletePtrList : public CList<P> {
public:
    CAutoDeletePtrList() = default;
    CAutoDeletePtrList(const CAutoDeletePtrList&) = delete;
    CAutoDeletePtrList& operator=(const CAutoDeletePtrList&) = delete;
    ~CAutoDeletePtrList() override { RemoveAll(); }

    void RemoveAll()
    {
        while (!this->IsEmpty())
            delete this->RemoveHead();
    }
};
