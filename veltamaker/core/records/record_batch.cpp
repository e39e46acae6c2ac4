/*
 * Sets up the record batch's storage, builds its order by fitness, and tests whether two records
 * are repeats of one solution. SortBatch fills SortOrder with the record numbers 1 to count and
 * sorts them by each record's Fitness. SameRecord compares the fitness and all parameters but the
 * last of each domain of the first record.
 */
#include "records/record_batch.h"

#include "records/quick_sort.h"

namespace velta {

RecordBatch::RecordBatch() {
  Records.reserve(kMaxRecords);
  SortOrder.reserve(kMaxRecords);
}

void RecordBatch::Reset() {
  RunFileCount = 0;
  Records.clear();
  SortOrder.clear();
  Sorted = false;
}

void SortBatch(RecordBatch& batch) {
  const int count = batch.RecordCount();
  batch.SortOrder.resize(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) batch.SortOrder[i - 1] = i;
  // QuickSort works on 1-based positions, and this view maps them onto the 0-based vector.
  struct OneBasedView {
    std::vector<std::int32_t>& v;
    std::int32_t& operator[](int i) { return v[i - 1]; }
  } order{batch.SortOrder};
  // An empty or one-record batch is still marked as sorted.
  if (count > 1)
    QuickSort(order, 1, count, [&](std::int32_t k) { return batch.Record(k).Fitness; });
  batch.Sorted = true;
}

bool SameRecord(const SolutionRecord& a, const SolutionRecord& b) {
  if (a.Fitness != b.Fitness) return false;
  // The loop runs over a's domains and reads b's domains at the same positions; the parameter
  // count comes from a's type.
  for (int i = 1; i <= a.DomainCount; ++i) {
    const RecordDomain& da = a.Domains[i];
    const RecordDomain& db = b.Domains[i];
    for (int j = 1; j <= ParamCount(da.TypeCode) - 1; ++j)
      if (da.Params[j] != db.Params[j]) return false;
  }
  return true;
}

bool SameRecordFull(const RecordBatch& batch, int a, int b) {
  if (b < 1) return false;
  return SameRecord(batch.Record(a), batch.Record(b));
}

}  // namespace velta
