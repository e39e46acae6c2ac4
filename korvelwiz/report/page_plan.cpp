/*
 * Builds the ordered page list from the print choices: the optional settings page first, then each
 * chosen experiment's page, each followed by its component page.
 */
#include "page_plan.h"

namespace korvel::report {

std::vector<PagePlan> PlanPages(const PrintChoice& choice, int count, int current) {
  std::vector<PagePlan> pages;
  int first = 1, last = count;
  if (!choice.all) first = last = current;
  if (count < 1 || first < 1 || last > count) return pages;
  if (choice.settings) pages.push_back({PageKind::kSettings, 0});
  for (int J = first; J <= last; ++J) {
    pages.push_back({PageKind::kExperiment, J});
    if (choice.components) pages.push_back({PageKind::kComponents, J});
  }
  return pages;
}

}  // namespace korvel::report
