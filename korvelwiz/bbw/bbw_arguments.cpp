/*
 * Parses the korvelBBW command line into BbwArguments. Each of -p, -n and -k is accepted either as
 * "-x=value" or as "-x" followed by a separate value, and one pair of surrounding double quotes is
 * stripped from each value. Every problem throws BbwUsageError, and an option given twice keeps
 * its later value.
 */
#include "bbw_arguments.h"

#include <cctype>
#include <charconv>

namespace korvel {
namespace {

std::string Unquoted(std::string v) {
  // Quotes are removed only when the value both starts and ends with one, so a lone quote
  // character stays.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

bool AllDigits(const std::string& v) {
  if (v.empty()) return false;
  for (unsigned char c : v)
    if (!std::isdigit(c)) return false;
  return true;
}

}  // namespace

BbwArguments ParseBbwArguments(const std::vector<std::string>& args) {
  BbwArguments out;
  bool have_project = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only the exact forms "-p", "-n", "-k" or these followed by "=" pass, so "-px" and "-q" are
    // rejected.
    if (a.size() < 2 || a[0] != '-' || (a[1] != 'p' && a[1] != 'n' && a[1] != 'k') ||
        (a.size() > 2 && a[2] != '='))
      throw BbwUsageError("unknown argument '" + a + "' (expected -p=PROJECT.mtp, -n=NUMBER, -k=COUNT)");
    std::string value;
    if (a.size() > 2) {
      // The value starts after the "=", so "-n=" yields an empty value.
      value = a.substr(3);
    } else {
      if (i + 1 >= args.size()) throw BbwUsageError(std::string("option -") + a[1] + " needs a value");
      // In the two-argument form the next argument is consumed as the value, even if it starts
      // with "-".
      value = args[++i];
    }
    value = Unquoted(value);
    switch (a[1]) {
      case 'p':
        if (value.empty()) throw BbwUsageError("option -p needs a project file name");
        out.project = value;
        have_project = true;
        break;
      case 'n':
        if (!AllDigits(value)) throw BbwUsageError("option -n takes a number of digits, not '" + value + "'");
        out.number = value;
        break;
      default: {
        int k = 0;
        const char* end = value.data() + value.size();
        const auto [ptr, ec] = std::from_chars(value.data(), end, k);
        // from_chars must consume the whole text, so "3x" and " 3" fail, and overflow also fails.
        // The count must lie in 1..kBbwMaxRuns.
        if (value.empty() || ec != std::errc() || ptr != end || k < 1 || k > kBbwMaxRuns)
          throw BbwUsageError("option -k takes a count of runs from 1 to " + std::to_string(kBbwMaxRuns) + ", not '" +
                              value + "'");
        out.runs = k;
        break;
      }
    }
  }
  if (!have_project) throw BbwUsageError("no project given (expected -p=PROJECT.mtp)");
  // This call is made only for the checks it performs; its result is discarded.
  BbwResultPath(out.project, out.number);  // the name must allow a result name
  return out;
}

}  // namespace korvel
