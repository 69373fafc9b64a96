#pragma once

// Whether the tests run in a sanitizer build: its shadow memory takes
// terabytes of address space and its allocator keeps freed memory, so
// limits on address space or resident memory say nothing there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif
