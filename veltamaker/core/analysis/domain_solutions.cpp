#include "analysis/domain_solutions.h"

#include <array>
#include <cmath>

#include "common/fixed_format.h"
#include "records/quick_sort.h"
#include "format/general_format.h"
#include "velta_error.h"

namespace velta {
namespace {

void Append(SolutionList& list, const SolutionEntry& entry, const char* name) {
  if (list.Count == kMaxListEntries)
    throw VeltaError(std::string("The analysis finds more than ") + std::to_string(kMaxListEntries) + " " +
                     name + "; narrow the kernel widths or raise the density level");
  list.Entries[++list.Count] = entry;
}

bool MeansMatch(const AnalysisState& state, const SliceGroup& a, const SliceGroup& b) {
  double chi = 0;
  for (int k = 1; k <= state.DimCount(); ++k) {
    const double t = (a.Mean[k] - b.Mean[k]) / (state.AxisRange[k - 1] * state.ActiveSigma[k - 1]);
    chi += t * t;
  }
  return chi < 1;
}

// Whether most members of the group of `entry` (a denser slice) lie in
// group g of slice s. The slices are nested and share the clustering
// distance, so a cluster of a denser slice lies whole inside one cluster of
// every wider slice: that cluster is where it continues, however far the
// mean moves as the wider slice adds the points around the peak.
bool Contains(const AnalysisState& state, int s, int g, const SolutionEntry& entry) {
  const Slice& wide = state.Slices[s];
  const Slice& dense = state.Slices[entry.Slice];
  const std::int32_t wide_label = wide.Groups[g].Label;
  const std::int32_t dense_label = dense.Groups[entry.Group].Label;
  int members = 0;
  int inside = 0;
  for (int m = 1; m <= state.PointCount; ++m) {
    if (dense.ClusterLabel[m] != dense_label) continue;
    ++members;
    if (wide.ClusterLabel[m] == wide_label) ++inside;
  }
  return members > 0 && 2 * inside > members;
}

bool Matches(const AnalysisState& state, int s, int g, const SolutionEntry& entry) {
  return MeansMatch(state, state.Slices[s].Groups[g], GroupOf(state, entry)) || Contains(state, s, g, entry);
}

// Whether two groups lie within each other's spread: their means differ by
// less than the sum of their deviations, over all dimensions together (the
// rule by which the groups of one slice merge).
bool WithinSpread(const AnalysisState& state, const SliceGroup& a, const SliceGroup& b) {
  const int dims = state.DimCount();
  double chi = 0;
  for (int k = 1; k <= dims; ++k) {
    const double den = std::fabs(a.Deviation[k]) + std::fabs(b.Deviation[k]);
    if (den == 0) continue;
    const double t = (a.Mean[k] - b.Mean[k]) / den;
    chi += t * t;
  }
  return chi < dims;
}

// A solution left in a denser slice whose cluster continues into the group
// of another solution of a wider slice, and lies within that group's
// spread, is a bump of the same component (the scatter of the solutions
// over a broad peak), not a component of its own: it is folded into the
// wider one, whose weight already holds its members.
void FoldBumps(const AnalysisState& state, SolutionList& solutions) {
  std::array<bool, kMaxListEntries + 1> folded{};
  for (int e = 1; e <= solutions.Count; ++e) {
    const SolutionEntry& bump = solutions.Entries[e];
    for (int f = 1; f <= solutions.Count && !folded[e]; ++f) {
      const SolutionEntry& wide = solutions.Entries[f];
      folded[e] = wide.Slice < bump.Slice && Contains(state, wide.Slice, wide.Group, bump) &&
                  WithinSpread(state, GroupOf(state, wide), GroupOf(state, bump));
    }
  }
  int kept = 0;
  for (int e = 1; e <= solutions.Count; ++e)
    if (!folded[e]) solutions.Entries[++kept] = solutions.Entries[e];
  solutions.Count = kept;
}

template <typename Visit>
void ForEachLiveGroup(const Slice& slice, const Visit& visit) {
  for (int g = slice.FirstLive; g != 0 && g <= slice.LastLive; g = slice.Groups[g].Next) visit(g);
}

std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A number column: blanks on the left up to the width, and at least one
// blank before a text that fills it ("-1.39E-17" is nine characters), so
// that the columns never run together.
std::string NumberColumn(const std::string& text, std::size_t width) {
  return text.size() >= width ? " " + text : PadLeft(text, width);
}

}  // namespace

const SliceGroup& GroupOf(const AnalysisState& state, const SolutionEntry& entry) {
  return state.Slices[entry.Slice].Groups[entry.Group];
}

void BuildDomainSolutions(AnalysisState& state) {
  SolutionList& candidates = state.Candidates;
  SolutionList& solutions = state.CondensedSolutions;
  SolutionList& trash = state.Trash;
  candidates.Count = solutions.Count = trash.Count = 0;

  ForEachLiveGroup(state.Slices[5], [&](int g) { Append(candidates, {5, g, 0}, "candidates"); });
  for (int s = 4; s >= 1; --s) {
    ForEachLiveGroup(state.Slices[s], [&](int g) {
      for (int e = 1; e <= solutions.Count; ++e) {
        if (Matches(state, s, g, solutions.Entries[e])) {
          solutions.Entries[e] = {s, g, 0};
          return;
        }
      }
      for (int c = 1; c <= candidates.Count; ++c) {
        SolutionEntry& candidate = candidates.Entries[c];
        if (candidate.Slice == 0 || candidate.Slice == s) continue;
        if (Matches(state, s, g, candidate)) {
          Append(solutions, {s, g, 0}, "domain solutions");
          candidate.Slice = 0;
          return;
        }
      }
      Append(candidates, {s, g, 0}, "candidates");
    });
    // Candidates of the slices above that found no match here are dropped;
    // the emptied entries are squeezed out, keeping the order of the rest.
    int kept = 0;
    for (int c = 1; c <= candidates.Count; ++c) {
      const SolutionEntry candidate = candidates.Entries[c];
      if (candidate.Slice == 0) continue;
      if (candidate.Slice != s) {
        Append(trash, candidate, "trash entries");
        continue;
      }
      candidates.Entries[++kept] = candidate;
    }
    candidates.Count = kept;
  }
  for (int c = 1; c <= candidates.Count; ++c) Append(solutions, candidates.Entries[c], "domain solutions");
  candidates.Count = 0;
  FoldBumps(state, solutions);

  for (SolutionList* list : {&solutions, &trash})
    for (int e = 1; e <= list->Count; ++e) list->Entries[e].Label = GroupOf(state, list->Entries[e]).Label;
}

std::string NoSolutionReason(const AnalysisState& state) {
  const SolutionList& solutions = state.CondensedSolutions;
  for (int e = 1; e <= solutions.Count; ++e)
    if (solutions.Entries[e].Slice == 1) return {};
  const Slice& widest = state.Slices[1];
  const int members = state.PointCount - widest.Offset;
  const std::string settings = " (sigma multiplication factor " +
                               common::FormatFixed(state.Settings.SigmaFactor, 0, 1) + ", threshold density " +
                               GeneralFormat(state.ThresholdDensity, 4) + ")";
  if (members < 2)
    return "fewer than two of the " + std::to_string(state.PointCount) +
           " solution domains lie above the threshold density" + settings;
  bool any_group = false;
  for (int m = 1; m <= state.PointCount && !any_group; ++m) any_group = widest.ClusterLabel[m] != 0;
  if (!any_group)
    return "no two of the " + std::to_string(members) +
           " solution domains above the threshold density lie within one kernel width of each other" + settings;
  return "every cluster of the " + std::to_string(members) +
         " solution domains above the threshold density carries less than 1 % of their weight" + settings;
}

std::vector<std::string> SolutionTable(AnalysisState& state, bool after_wc) {
  const ClassTable& table = state.Table();
  const int dims = table.DimCount;
  std::vector<std::string> lines;
  lines.push_back(after_wc ? "Solution after weight correction:" : "Solutions within domains:");
  std::string header = "Slice Weight Pavg:";
  for (int c = 0; c < dims; ++c) header += PadLeft(std::string(table.Titles[c]), 9);
  lines.push_back(header + " Deviations");

  SolutionList& solutions = state.CondensedSolutions;
  if (solutions.Count > 1)
    QuickSort(solutions.Entries, 1, solutions.Count,
              [&](const SolutionEntry& e) { return GroupOf(state, e).Mean[1]; });
  const auto means = [&](const SliceGroup& group) {
    std::string text;
    for (int c = 0; c < dims; ++c) text += NumberColumn(GeneralFormat(group.Mean[table.Column[c]], 3), 9);
    return text;
  };
  for (int e = 1; e <= solutions.Count; ++e) {
    const SolutionEntry& entry = solutions.Entries[e];
    if (after_wc && entry.Slice != 1) continue;
    const SliceGroup& group = GroupOf(state, entry);
    std::string line = PadLeft(std::to_string(entry.Slice), 5) +
                       NumberColumn(GeneralFormat(after_wc ? group.CorrectedWeight : group.Weight, 3), 7) +
                       "      " + means(group) + "   ";
    // A spread is printed as its size; the sign the group keeps for the
    // correlation with the first dimension only orients the split points.
    for (int c = 0; c < dims; ++c)
      line += NumberColumn(GeneralFormat(std::fabs(group.Deviation[table.Column[c]]), 3), 9);
    lines.push_back(line);
  }
  if (!after_wc) {
    lines.push_back("Trash:");
    for (int e = 1; e <= state.Trash.Count; ++e) {
      const SolutionEntry& entry = state.Trash.Entries[e];
      const SliceGroup& group = GroupOf(state, entry);
      lines.push_back(PadLeft(std::to_string(entry.Slice), 5) + NumberColumn(GeneralFormat(group.Weight, 3), 7) +
                      "      " + means(group));
    }
  }
  return lines;
}

}  // namespace velta
