/*
 * Checks that loading a run set of two-domain mes solutions puts the window into analysis class 3
 * with five pictures, where the run set in window_test gives three. The helper writes ten run
 * files from a fixed-seed generator into a folder ending in _POP. The test turns automatic weight
 * correction off through the ini before opening the window, then loads the first file. It then
 * inspects the tab pages, pictures 4 and 5 with their SVG files, and the fourth chart's axis title
 * and labels.
 */
#include <gtest/gtest.h>

#include <QTabWidget>

#include <random>

#include "common/text_file.h"
#include "popfile/pop_file.h"
#include "window_fixture.h"

namespace velta {
namespace {

// Ten runs of two-domain mes solutions around th0 0.5 and 1.1 rad, fi0 0.3
// and 1.0 rad, with weights 0.6 and 0.4.
std::string WriteMesRunSet(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  // Seed 5 makes every run set identical between test runs, so the labels and pictures checked
  // below are reproducible.
  std::mt19937 engine(5);
  std::normal_distribution<double> scatter(0.0, 1.0);
  // One row per domain, column p-1 holds parameter p; with the spreads below only parameters 5 to
  // 10 scatter, the rest are written exactly.
  const double centres[2][11] = {{-1, 0, 0, 0, 0.5, 0.3, 1.0, 1.5, 1.0, 0.05, 0.6},
                                 {-1, 0, 0, 0, 1.1, 1.0, 2.0, 2.8, 1.1, -0.05, 0.4}};
  const double spread[11] = {0, 0, 0, 0, 0.015, 0.015, 0.03, 0.04, 0.004, 0.004, 0};
  std::string first;
  for (int run = 1; run <= 10; ++run) {
    common::CrLfText out;
    for (int i = 0; i < 40; ++i) {
      SolutionRecord r;
      // Fitness rises with the record index and slightly with the run, e.g. run 3, record 0 gives
      // 1.103, so no two records in a run tie.
      r.Fitness = static_cast<float>(1.1 + 0.01 * i + 0.001 * run);
      r.DomainCount = 2;
      for (int j = 1; j <= 2; ++j) {
        RecordDomain& d = r.Domains[j];
        d.TypeCode = 5;  // mes
        // Domains and Params are indexed from 1; each value is centre plus spread times a standard
        // normal draw, e.g. th0 of domain 1 is 0.5 + 0.015·z.
        for (int p = 1; p <= 11; ++p) d.Params[p] = centres[j - 1][p - 1] + spread[p - 1] * scatter(engine);
      }
      WriteRecordLine(out, r);
    }
    // Gives res000.pop to res009.pop; a single digit suffices only because there are ten runs.
    const std::string path = (folder / ("res00" + std::to_string(run - 1) + ".pop")).string();
    common::WriteFileAtomically(path, out.str());
    if (run == 1) first = path;
  }
  return first;
}

class WindowMes : public ::testing::Test, public velta::testing::WindowTest {};

TEST_F(WindowMes, ShowsFivePicturesOnTwoPagesForAMesAnalysis) {
  common::WriteFileAtomically(IniPath(), "[FormVELTA]\r\nCBAutomaticWCChecked=0\r\n");
  const std::filesystem::path folder = std::filesystem::path(folder_.Root()) / "mes_POP";
  const std::string run_file = WriteMesRunSet(folder);
  Open();
  window_->Load(QString::fromStdString(run_file));
  // ASSERT, because every later check assumes the mes class.
  ASSERT_EQ(window_->session().State->Class, 3);
  EXPECT_EQ(window_->pictures().ChartCount, 5);
  auto* pages = Find<QTabWidget>("PageControl2");
  EXPECT_TRUE(pages->isTabVisible(1));
  EXPECT_EQ(pages->tabText(1), "VELTA: Phi Prot");
  EXPECT_FALSE(pages->isTabVisible(3));  // its zoom page stays hidden
  for (int k = 4; k <= 5; ++k) {
    EXPECT_FALSE(Picture(k).isNull()) << k;
    // Pictures 4 and 5 only appear for the mes class; their vector copies are written beside the
    // run files.
    EXPECT_TRUE(std::filesystem::exists(folder / ("Runs_" + std::to_string(k) + ".svg"))) << k;
  }
  EXPECT_EQ(window_->pictures().Charts[4].YTitle, "fi0 (rad)");
  EXPECT_EQ(window_->pictures().Charts[4].Labels.size(), 2u);
}

}  // namespace
}  // namespace velta
