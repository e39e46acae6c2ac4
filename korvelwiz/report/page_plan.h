#pragma once
// Which pages a printout has, in order, from the choices of the print
// setup dialog (or the command line's options).
#include <vector>

namespace korvel::report {

struct PrintChoice {
  bool settings = false;       // "Print KORVEL system constants"
  bool all = true;             // "All experiments", else "Current experiment"
  bool components = false;     // "Print spectral components"
};

enum class PageKind { kSettings, kExperiment, kComponents };

struct PagePlan {
  PageKind kind;
  int experiment;  // 1-based; 0 for the settings page
};

// The settings page when chosen, then for every printed experiment in
// ascending order its experiment page and, when chosen, its component page.
// All experiments 1..count, or only `current`. Empty when there is nothing
// to print (no experiments, or `current` outside 1..count).
std::vector<PagePlan> PlanPages(const PrintChoice& choice, int count, int current);

}  // namespace korvel::report
