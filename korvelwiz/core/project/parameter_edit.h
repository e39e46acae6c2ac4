#pragma once
// Changing parameter values, optimization switches and limits of a project
// by parameter name ("tc", "pa", "Wex", ...; the names of ParamTable), as
// `korvel set` and `korvel new` do from their command lines.
#include <string>
#include <vector>

#include "project/records.h"

namespace korvel {

struct ParameterEdit {
  // Experiments 1..ExperimentCount to change; empty: all of them.
  std::vector<int> experiments;
  // The component 1..5 to change; 0: every component whose type has the
  // parameter.
  int domain = 0;
  struct Value {
    std::string name;
    double value;
  };
  struct Limits {
    std::string name;
    double low, high;
  };
  std::vector<Value> values;        // NAME=VALUE
  std::vector<std::string> vary;    // switches set
  std::vector<std::string> fix;     // switches cleared
  std::vector<Limits> limits;       // NAME=LO:HI, per type and shared by the project
};

// Parses "NAME=VALUE" and "NAME=LO:HI"; throws std::invalid_argument
// naming the text.
ParameterEdit::Value ParseValueAssignment(const std::string& text);
ParameterEdit::Limits ParseLimitsAssignment(const std::string& text);

// Applies the edit to a copy of `project` and commits it only when every
// part is valid, so nothing changes on an error. Limits are applied first
// (to the types of the chosen components), then values, then switches.
// Values and limits are rounded to the decimals the file keeps for the
// parameter, so what is saved is what was set. The weight d is the
// absolute weight: it needs --domain, cannot be set on the last component
// (which takes what the others leave) and the weights of the others must
// leave room for it. The last component's weight switch stays off.
// Throws std::invalid_argument naming the parameter, its type and its
// limits (a value outside them, low not below high, a limit that leaves a
// value outside, a name no chosen component has, an experiment or
// component that does not exist). Returns one line per change made.
std::vector<std::string> ApplyParameterEdit(Project& project, const ParameterEdit& edit);

// True when the edit changes nothing.
bool EmptyEdit(const ParameterEdit& edit);

}  // namespace korvel
