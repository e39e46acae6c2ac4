// The picture step after an analysis: the zoom charts and the pictures
// (outlines on the 201 x 201 work image, markers, label slots and labels)
// alone, then everything a batch run draws and writes (three pictures as
// bitmaps and SVG files, the chi-square and runs charts), on generated run
// sets of five-domain mem solutions: 200 solutions give 1000 points, 600
// give 3000.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

#include "batch_pictures.h"
#include "picture_painter.h"
#include "pictures/condensation_pictures.h"
#include "pipeline/pipeline.h"
#include "run_set_generator.h"

namespace {

// The same plan as the pipeline benchmark, so both time the same data.
velta::testing::RunSetSpec FiveClusters() {
  velta::testing::RunSetSpec plan;
  plan.clusters = {{0.15, 0.6, 1.0, 0.95, 0.3},
                   {0.35, 1.2, 1.8, 1.00, 0.25},
                   {0.55, 1.8, 2.5, 1.05, 0.2},
                   {0.75, 2.4, 3.2, 1.10, 0.15},
                   {0.90, 1.0, 3.5, 0.90, 0.1}};
  plan.scatter = 0.02;
  return plan;
}

const std::string& RunFile() {
  // Generated once per process in a folder named after the process id, so concurrent runs do not
  // collide; main removes it.
  static const std::string path = [] {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("velta_picture_bench_" + std::to_string(::getpid())) / "bench_POP";
    std::filesystem::create_directories(folder);
    return velta::testing::WriteRunSet(folder.string(), FiveClusters());
  }();
  return path;
}

velta::Session& Loaded(int points) {
  // One analysed session per point count, kept across benchmarks, so loading is never timed.
  static std::map<int, std::unique_ptr<velta::Session>> sessions;
  auto& s = sessions[points];
  if (!s) {
    s = std::make_unique<velta::Session>();
    // Five domains per solution, e.g. 1000 points means 200 solutions.
    s->SolutionCount = points / 5;
    velta::Notes notes;
    velta::LoadAndAnalyse(*s, RunFile(), std::nullopt, notes);
  }
  return *s;
}

void BM_PictureGeometry(benchmark::State& bench) {
  const velta::Session& session = Loaded(static_cast<int>(bench.range(0)));
  velta::PictureSet set;
  // Only the geometry is timed; the PictureSet is reused between iterations.
  for (auto _ : bench) {
    velta::BuildZoomCharts(set, *session.State);
    velta::BuildPictures(set, *session.State, velta::kPlotSplittings, false);
  }
  bench.counters["points"] = session.State->PointCount;
  bench.counters["solutions"] = session.State->CondensedSolutions.Count;
}
BENCHMARK(BM_PictureGeometry)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_PictureFilesAlone(benchmark::State& bench) {
  const velta::Session& session = Loaded(static_cast<int>(bench.range(0)));
  velta::PictureSet set;
  for (auto _ : bench) {
    velta::BuildZoomCharts(set, *session.State);
    velta::BuildPictures(set, *session.State, velta::kPlotSplittings, false);
    // Adds writing the files, with the session's caption as the name base.
    velta::app::WritePictureFiles(set, session.Names.Caption, true);
  }
}
BENCHMARK(BM_PictureFilesAlone)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PicturesAndFiles(benchmark::State& bench) {
  const velta::Session& session = Loaded(static_cast<int>(bench.range(0)));
  // The whole batch drawing and writing, each iteration.
  for (auto _ : bench) velta::app::WriteBatchPictures(session, velta::kPlotSplittings, false);
  bench.counters["points"] = session.State->PointCount;
}
BENCHMARK(BM_PicturesAndFiles)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Uses the offscreen platform unless one is already set, so no display is needed; the
  // QApplication must exist before any painting.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // Two levels up from the run file is the per-process folder; errors are ignored.
  std::filesystem::remove_all(std::filesystem::path(RunFile()).parent_path().parent_path(), ec);
  return 0;
}
