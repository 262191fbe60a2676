// Rows of a table made from a reply: a table keeps its rows until it is printed, so each is
// spent from the reply's memory budget as it is added.
#pragma once

#include <string>
#include <vector>

#include "support/memory_budget.h"
#include "terminal/table.h"

namespace qc {

// Adds `row` to `table`, spending what it takes from `budget` (which raises beyond its limit).
void AddKeptRow(Table& table, MemoryBudget& budget, std::vector<std::string> row);

}  // namespace qc
