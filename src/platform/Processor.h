#pragma once

// Whether the processor has AVX2: the pixel loops that have a form sixteen
// channels wide take it then.
bool HasAvx2();
