#pragma once
// The texts of the printed report's pages, as 8-bit strings (the plus-minus
// sign of a value's error is the byte 0xB1; file names are kept as stored).
#include <string>
#include <vector>

#include "project/records.h"

namespace korvel::report {

// One numbered list line: drawn at (G, ListLineY(m)).
struct ListLine {
  int m = 0;
  std::string text;
  bool bold = false;
};

// "printed at " + time + ", " + date, as the page headers end.
struct PrintTime {
  std::string time;  // e.g. "14:05:09"
  std::string date;  // e.g. "12.12.2026"
};

// The first header line of the settings page (bold 12 pt).
std::string SettingsTitle(const PrintTime& when);
// The first header line of experiment J's pages (bold 12 pt).
std::string ExperimentTitle(int J, const PrintTime& when);
// "Multiple experiment file : " + the project's file name (bold 10 pt).
std::string ProjectFileLine(const std::string& mtp_file_name);
// "Hi2 : " + the fitness with three decimals.
std::string FitnessLine(const Tspcmf& exp);

// List lines 1..59 of the settings page; lines 3, 13, 23, 33, 43 and 45
// stay empty and are left out. A crossover with a number of points still
// shows, in its parenthesis, the uniform probability the project keeps for
// the uniform crossover.
std::vector<ListLine> SettingsLines(const ProjectSettings& s);

// The last list line above the page bottom: Round((0.4 m + 2.6) H) < 30 H.
inline constexpr int kLastListLineOnPage = 68;

// The domain list of an experiment page, from line 1: per domain a bold
// "Domain S of TYPE type", one line per palette row with its value and
// error, then an empty line (left out). Lines past the page bottom are
// still listed; the drawing clips them. With `settings`, a fitted value
// within one grid step of a limit ends with " [at min]" or " [at max]",
// and below the last domain, for each domain whose block still fits on
// the page (the domains' own lines keep their places), a bold
// "Derived, domain S" and its derived quantities, one a line, with their
// errors as the parameters show them: "aN = 15.12 (\xB1" "3) G",
// "aN = 42.38 (\xB1" "8) MHz", "g_iso = 2.00583 (\xB1" "4)" ("g_iso(W)" for
// each of several spectra) and, for lle and lbe, "nu_ex = 12.34 (\xB1"
// "11) MHz"; a value that nothing fitted depends on stands alone.
std::vector<ListLine> DomainLines(const Tspcmf& exp, const ProjectSettings* settings = nullptr);

// "Domain S of keyword type" for domain S.
std::string DomainCaption(const Tspcmf& exp, int S);

// The recording conditions of spectrum W: centre field, sweep, frequency,
// angle and S/N.
std::string ConditionsText(const Tspcsf& spectrum);

}  // namespace korvel::report
