/*
 * Charges a row to the budget first, so when Spend raises, the table stays unchanged.
 */
#include "commands/kept_rows.h"

#include <utility>

namespace qc {

void AddKeptRow(Table& table, MemoryBudget& budget, std::vector<std::string> row) {
  budget.Spend(TextsCost(row));
  table.Add(std::move(row));
}

}  // namespace qc
