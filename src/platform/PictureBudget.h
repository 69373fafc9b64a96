#pragma once

#include <cstddef>
#include <optional>

// The memory that decoded pictures may take together: a share of the
// machine's, so that a layout of huge pictures is refused picture by picture
// instead of driving the system into swap or the program out of memory.
class CPictureBudget {
public:
    // Bytes held against the budget; given back when it ends.
    class CShare {
    public:
        CShare() = default;
        CShare(CShare&& other) noexcept;
        CShare& operator=(CShare&& other) noexcept;
        CShare(const CShare&) = delete;
        CShare& operator=(const CShare&) = delete;
        ~CShare();

        size_t GetBytes() const { return m_bytes; }
        // Holds this many bytes instead, the budget allowing or not: for
        // the bytes a picture turned out to need once decoded.
        void Resize(size_t bytes);

    private:
        friend class CPictureBudget;
        explicit CShare(size_t bytes) : m_bytes(bytes) {}
        size_t m_bytes = 0;
    };

    // The bytes, when they fit into what is left of the budget.
    static std::optional<CShare> Reserve(size_t bytes);
    // The bytes held by all shares.
    static size_t GetUsed();
    static size_t GetLimit();
    // Replaces the budget, which is otherwise half the physical memory or of
    // the address space the process may take, whichever is less.
    static void SetLimit(size_t bytes);
};
