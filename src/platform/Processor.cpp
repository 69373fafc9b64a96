/*
 * Asks the processor once and keeps the answer for later calls.
 */
#include "platform/Processor.h"

bool HasAvx2()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}
