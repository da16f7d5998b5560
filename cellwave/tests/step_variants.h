#pragma once

// The generation steps the tests hold to the rule: the literal per-cell step
// and every fast variant this machine can run.

#include <ostream>
#include <string>
#include <vector>

#include "core/cell_area.h"
#include "core/step.h"
#include "testing/reference_step.h"

namespace cellwave::testing {

struct StepVariant {
  std::string name;
  void (*step)(CellArea&);
};

// How GoogleTest names a variant in its output.
inline void PrintTo(const StepVariant& variant, std::ostream* out) { *out << variant.name; }

inline std::vector<StepVariant> FastStepVariants() {
  std::vector<StepVariant> variants = {{"dispatched", StepGeneration},
                                       {"portable", StepGenerationPortable}};
#if defined(CELLWAVE_HAVE_X86_STEPS)
  variants.push_back({"sse2", StepGenerationSse2});
  if (CpuHasAvx2()) variants.push_back({"avx2", StepGenerationAvx2});
#endif
  return variants;
}

inline std::vector<StepVariant> AllStepVariants() {
  std::vector<StepVariant> variants = {{"reference", ReferenceStepGeneration}};
  for (const StepVariant& v : FastStepVariants()) variants.push_back(v);
  return variants;
}

}  // namespace cellwave::testing
