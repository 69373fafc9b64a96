#pragma once

#include "platform/PictureBudget.h"

#include <cstddef>

// Sets the decode budget for the scope, then puts the one before back.
class ScopedBudget {
public:
    explicit ScopedBudget(size_t bytes) : m_previous(CPictureBudget::GetLimit()) { CPictureBudget::SetLimit(bytes); }
    ~ScopedBudget() { CPictureBudget::SetLimit(m_previous); }
    ScopedBudget(const ScopedBudget&) = delete;
    ScopedBudget& operator=(const ScopedBudget&) = delete;

private:
    size_t m_previous;
};
