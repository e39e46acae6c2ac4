// Changing start values, switches and limits by parameter name, as
// `korvel set` and `korvel new` do.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "project/mtp_reader.h"
#include "project/mtp_writer.h"
#include "project/parameter_edit.h"
#include "session/new_project.h"
#include "temp_dir.h"

using namespace korvel;
namespace fs = std::filesystem;

namespace {

// Two experiments of a mem and an lle component, made from the shipped
// defaults.
class ParameterEditTest : public ::testing::Test {
 protected:
  // SetUp clears this folder before use, so each test starts with nothing but the copied defaults
  // file.
  fs::path dir = korvel::testing::PrivateTempDir("korvel_set");
  std::unique_ptr<Project> project = std::make_unique<Project>();

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(KORVEL_DEFAULTS, dir / "def_par2.mtp");
    // One position with two sets, a.dat and b.dat, gives two experiments, each with mem as
    // component 1 and lle as component 2.
    NewProjectRequest r;
    r.files = {{(dir / "a.dat").string(), (dir / "b.dat").string()}};
    r.types = {kMem, kLle};
    MakeNewProject(*project, r, (dir / "def_par2.mtp").string());
  }
  void TearDown() override { fs::remove_all(dir); }

  // Returns the refusal message, or "accepted" if nothing is thrown; the saved text is compared
  // before and after, so a change made before refusing fails the test.
  std::string Refusal(const ParameterEdit& edit) {
    const std::string before = ProjectFileText(*project);
    try {
      ApplyParameterEdit(*project, edit);
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(ProjectFileText(*project), before) << "a refused edit changed the project";
      return e.what();
    }
    return "accepted";
  }
};

// Each string goes through ParseValueAssignment, so malformed text throws here; the other fields
// of the edit keep their defaults.
ParameterEdit Values(std::initializer_list<const char*> assignments) {
  ParameterEdit e;
  for (const char* a : assignments) e.values.push_back(ParseValueAssignment(a));
  return e;
}

}  // namespace

// A name applies to every component that has it: tc lands at mem index 2 and lle index 1, and the
// pa limits are set for both types. The values and switches reach only experiment 2.
TEST_F(ParameterEditTest, ValuesSwitchesAndLimitsRoundTripThroughSaveAndOpen) {
  ParameterEdit edit = Values({"tc=1.5", "pa=1.2", "Wex=12.3456"});
  edit.limits.push_back(ParseLimitsAssignment("pa=0.8:1.3"));
  edit.vary = {"pg"};
  edit.fix = {"W"};
  edit.experiments = {2};
  ApplyParameterEdit(*project, edit);
  // With domain 1 chosen and no experiments listed, d=0.25 sets the first weight in both
  // experiments, and the last component takes the remaining 0.75.
  ParameterEdit weight = Values({"d=0.25"});
  weight.domain = 1;
  ApplyParameterEdit(*project, weight);

  // The project is written and read back into a fresh Project, so the checks cover the file format
  // and not just memory; Wex 12.3456 comes back as 12.346.
  SelectAllForSave(*project);
  const std::string path = (dir / "p.mtp").string();
  WriteProject(*project, path);
  auto read = std::make_unique<Project>();
  ReadProjectFile(*read, path);

  const Tspcmf& one = read->Experiment(1);
  const Tspcmf& two = read->Experiment(2);
  EXPECT_DOUBLE_EQ(two.Domains[1].Values[2], 1.5);   // mem tc
  EXPECT_DOUBLE_EQ(two.Domains[2].Values[1], 1.5);   // lle tc
  EXPECT_DOUBLE_EQ(two.Domains[1].Values[4], 1.2);   // mem pa
  EXPECT_DOUBLE_EQ(two.Domains[2].Values[3], 12.346);  // Wex, kept with its 3 decimals
  EXPECT_TRUE(two.Domains[1].Switches[5]);            // pg varied
  EXPECT_FALSE(two.Domains[1].Switches[3]);           // W fixed
  EXPECT_DOUBLE_EQ(one.Domains[1].Values[2], project->DefaultValues[kMem][1]) << "experiment 1 untouched";
  EXPECT_DOUBLE_EQ(read->vreca.settings.LimitMin[kMem][3], 0.8);
  EXPECT_DOUBLE_EQ(read->vreca.settings.LimitMax[kLle][3], 1.3);
  for (const Tspcmf* e : {&one, &two}) {
    EXPECT_DOUBLE_EQ(e->Domains[1].AbsoluteWeight(), 0.25);
    EXPECT_DOUBLE_EQ(e->Domains[2].AbsoluteWeight(), 0.75);
    EXPECT_FALSE(e->Domains[2].Switches[6]) << "the last weight is never varied";
  }
}

// One refused edit: value and limit strings, the chosen domain (0 for none) and a fragment the
// message must contain.
struct Refused {
  const char* name;
  std::vector<const char*> values;
  std::vector<const char*> limits;
  int domain;
  const char* message;
};

class ParameterEditRefusals : public ParameterEditTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(ParameterEditRefusals, NameTheParameterAndItsLimitsAndChangeNothing) {
  const Refused& c = GetParam();
  ParameterEdit edit;
  for (const char* v : c.values) edit.values.push_back(ParseValueAssignment(v));
  for (const char* l : c.limits) edit.limits.push_back(ParseLimitsAssignment(l));
  edit.domain = c.domain;
  const std::string m = Refusal(edit);
  EXPECT_NE(m.find(c.message), std::string::npos) << m;
}

// The quoted limits are those of the shipped defaults, e.g. pa (mem) 0.85 to 1.25, so pa=1.4 is
// refused; pa=1.1:1.2 would leave experiment 1's value of 1.0 outside.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterEditRefusals,
    ::testing::Values(
        Refused{"AValueOutsideItsLimits", {"pa=1.4"}, {}, 0,
                "pa=1.4000 is outside the limits of pa (mem): 0.8500 to 1.2500; widen them with --limits pa=LOW:HIGH"},
        Refused{"AValueWithItsUnit", {"tc=20"}, {}, 0, "tc=20.000 is outside the limits of tc (mem): 0.001 to 10.000 ns"},
        Refused{"ANameNoComponentHas", {"S=0.5"}, {}, 2, "no chosen component has a parameter \"S\" (lle: tc, W, Wex, pa, pg, d)"},
        Refused{"LimitsTheWrongWayRound", {}, {"W=5:1"}, 0, "limits of W (mem): the low 5.000 must be below the high 1.000"},
        Refused{"LimitsThatLeaveAValueOutside", {}, {"pa=1.1:1.2"}, 0, "leave the value 1.0000 of experiment 1"},
        Refused{"AWeightWithoutItsComponent", {"d=0.5"}, {}, 0, "choose it with --domain"},
        Refused{"TheLastComponentsWeight", {"d=0.5"}, {}, 2, "the weight d of the last component 2 is what the others leave"}),
    [](const auto& p) { return std::string(p.param.name); });

// Parsing refuses a missing '=', a value that is not a number or is nan, and limits without ':';
// experiment 3 of two passes parsing but is refused by ApplyParameterEdit.
TEST_F(ParameterEditTest, MalformedAssignmentsAreRefusedQuotingThem) {
  EXPECT_THROW(ParseValueAssignment("tc"), std::invalid_argument);
  EXPECT_THROW(ParseValueAssignment("tc=fast"), std::invalid_argument);
  EXPECT_THROW(ParseValueAssignment("tc=nan"), std::invalid_argument);
  EXPECT_THROW(ParseLimitsAssignment("pa=0.9"), std::invalid_argument);
  try {
    ParseLimitsAssignment("pa=0.9:x");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("\"pa=0.9:x\": \"x\" is not a number"), std::string::npos) << e.what();
  }
  ParameterEdit none = Values({"tc=1"});
  none.experiments = {3};
  EXPECT_NE(Refusal(none).find("there is no experiment 3; the project has 2"), std::string::npos);
}

// The shipped defaults fit real nitroxides: an isotropic powder and the
// hyperfine factor free between couplings of about 13 and 19 G.
TEST_F(ParameterEditTest, TheShippedDefaultsLetTheHyperfineCouplingOfNitroxidesBeFitted) {
  // a_iso is the mean of the three principal hyperfine values; the pa limits times a_iso give the
  // coupling range a fit can reach, which must cover 13 to 19 G.
  const ProjectSettings& s = project->vreca.settings;
  EXPECT_DOUBLE_EQ(s.AsymDist1, 1.0);
  const double a_iso = (s.Axx + s.Ayy + s.Azz) / 3;
  for (DomainType t = 0; t < kDomainTypeCount; ++t) {
    for (int k = 0; k < ParamCount(t); ++k) {
      if (Param(t, k).name != "pa") continue;
      SCOPED_TRACE(std::string(TypeKeyword(t)));
      EXPECT_TRUE(project->DefaultSwitches[t][k]);
      EXPECT_LE(s.LimitMin[t][k] * a_iso, 13.0);
      EXPECT_GE(s.LimitMax[t][k] * a_iso, 19.0);
    }
  }
}

// Limits are the project's: narrowing them for one experiment still keeps
// every other experiment's values inside.
TEST_F(ParameterEditTest, LimitsChangedForOneExperimentAreCheckedAgainstAllOfThem) {
  // With only experiment 2 edited, limits of 1.1 to 1.25 would leave experiment 1's pa of 1.0
  // outside and are refused. With all experiments edited, both values move to 1.2, inside the new
  // limits.
  ParameterEdit edit = Values({"pa=1.2"});
  edit.limits.push_back(ParseLimitsAssignment("pa=1.1:1.25"));
  edit.experiments = {2};
  EXPECT_NE(Refusal(edit).find("leave the value 1.0000 of experiment 1, component 1 outside"), std::string::npos);
  edit.experiments = {};
  ApplyParameterEdit(*project, edit);
  EXPECT_DOUBLE_EQ(project->Experiment(1).Domains[1].Values[4], 1.2);
}
