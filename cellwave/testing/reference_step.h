#pragma once

#include "core/cell_area.h"

namespace cellwave {

// The generation step done literally, cell by cell: copy shown to
// work, clear shown, walk the interior reading each cell's nine-cell block.
// The equivalence test checks the fast steps against it; the benchmark keeps
// it as its baseline.
void ReferenceStepGeneration(CellArea& area);

}  // namespace cellwave
