#pragma once
// Reference-counted pointer for drawing objects, undo commands, fonts, variable-text items, placed
// workpieces and work commands. The count block is made when a raw pointer is first wrapped, so each
// object is wrapped exactly once; copies share the block. T needs a virtual destructor.
// The count is atomic: work commands are filled on one thread and released on another.
#include <atomic>

template <class T>
class Sptr {
public:
    Sptr() : m_pBlock(new Block{{1}, nullptr}) {}
    explicit Sptr(T* raw) : m_pBlock(new Block{{1}, raw}) {}
    Sptr(const Sptr& other) : m_pBlock(other.m_pBlock) { m_pBlock->m_Count.fetch_add(1); }
    Sptr& operator=(const Sptr& other)
    {
        other.m_pBlock->m_Count.fetch_add(1);
        Release();
        m_pBlock = other.m_pBlock;
        return *this;
    }
    ~Sptr() { Release(); }

    T* operator->() const { return m_pBlock->m_pObj; }
    T& operator*() const { return *m_pBlock->m_pObj; }
    T* GetPtr() const { return m_pBlock->m_pObj; }
    bool IsNull() const { return m_pBlock->m_pObj == nullptr; }
    int GetCount() const { return m_pBlock->m_Count.load(); }
    bool operator==(const Sptr& other) const { return m_pBlock->m_pObj == other.m_pBlock->m_pObj; }

private:
    struct Block {
        std::atomic<int> m_Count;
        T* m_pObj;
    };

    void Release()
    {
        if (m_pBlock->m_Count.fetch_sub(1) == 1) {
            delete m_pBlock->m_pObj;
            delete m_pBlock;
        }
    }

    Block* m_pBlock;
};
