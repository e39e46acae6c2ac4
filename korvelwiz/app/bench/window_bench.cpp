// What a user waits for at a click of the window: a parameter step on the
// example's iso experiment (quick simulation and a repaint of a 900 x 600
// spectrum area) and opening the example (every experiment shown once,
// sorted, the best shown with its texts).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

#include "main_window.h"
#include "session/stepping.h"

namespace {

using namespace korvel;
using namespace korvel::app;

const std::string kExample = std::string(KORVEL_EXAMPLES) + "/example.mtp";

void BM_ParameterStepOnIso(benchmark::State& state) {
  auto session = MakeSession();
  OpenProject(*session, kExample);
  Project& p = session->project;
  int iso = 0;
  for (int i = 1; i <= p.ExperimentCount && !iso; ++i)
    if (p.Experiment(i).DomainCount == 1 && p.Experiment(i).Domains[1].type == kIso) iso = i;
  if (!iso) {
    state.SkipWithError("the example has no single-domain iso experiment");
    return;
  }
  ShowExperiment(*session, iso);
  QImage image(900, 600, QImage::Format_RGB32);
  const SpectrumShown shown{session->buffers.get(), p.Experiment(iso).SpectrumCount, 1};
  const SpectrumLayers layers{true, true, true};
  const int row = PaletteParamRow(p.Experiment(iso), 1, 2);  // tc
  int direction = 1;
  for (auto _ : state) {
    StepParameter(p.Experiment(iso), p.vreca.settings, row, direction, 1);
    direction = -direction;
    QuickSimulation(*session);
    QPainter painter(&image);
    DrawSpectrumArea(painter, image.rect(), shown, layers);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ParameterStepOnIso)->Unit(benchmark::kMillisecond);

void BM_OpenExampleInTheWindow(benchmark::State& state) {
  WindowOptions options;
  options.link = false;
  options.seams.show_error = [&state](QWidget*, const QString& text) { state.SkipWithError(qPrintable(text)); };
  MainWindow window(options);
  const QString path = QString::fromStdString(kExample);
  for (auto _ : state) {
    window.OpenProjectFile(path);
    benchmark::DoNotOptimize(window.session().project.ExperimentCount);
  }
}
BENCHMARK(BM_OpenExampleInTheWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
