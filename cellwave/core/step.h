#pragma once

#include "core/cell_area.h"

namespace cellwave {

// The automaton's generation step on a CellArea. Every variant gives exactly
// the result of the rule applied cell by cell: work ends as a copy of the
// previous shown; shown holds the next generation, computed from that copy,
// with its border cells 0.
//
// They work row-wise: the sum of three neighbouring cells in a row (16 bits)
// and their count of non-zero cells are formed once per row and added over
// three rows; the x86 variants do it 16 or 32 columns at a time, branch-free.

// The step the program uses: the fastest variant this machine runs, chosen
// once at run time (AVX2 when the CPU and OS support it, else SSE2 on x86-64
// and on WebAssembly built with SIMD, else the portable one).
void StepGeneration(CellArea& area);

// The variants, for tests and the benchmark.
void StepGenerationPortable(CellArea& area);  // plain C++, any machine
#if defined(__SSE2__)
// SSE2 on x86, or on WebAssembly SIMD through its SSE2 intrinsics.
#define CELLWAVE_HAVE_SSE2_STEP 1
void StepGenerationSse2(CellArea& area);  // x86-64 baseline
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define CELLWAVE_HAVE_X86_STEPS 1
void StepGenerationAvx2(CellArea& area);  // only when CpuHasAvx2()
#endif
// Whether StepGenerationAvx2 may run here.
bool CpuHasAvx2();
// The name of the variant StepGeneration uses: "avx2", "sse2" or "portable".
const char* StepVariantName();

}  // namespace cellwave
