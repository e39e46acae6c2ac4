// korvel-print: the printed report and the pictures of a fit without a
// display (`korvel print`, `korvel plot`). Qt draws them, so they live in a
// program of their own beside korvel.
#include <CLI/CLI.hpp>
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "figure_files.h"
#include "fit_picture.h"
#include "fitting/error_analysis.h"
#include "printout.h"
#include "session/presentation.h"
#include "session/session.h"
#include "session/result_file_guard.h"
#include "session/spectrum_export.h"
#include "common/text_file.h"

namespace {

using namespace korvel;

struct Options {
  std::string project;
  std::string pdf;
  int experiment = 0;  // 0: all
  bool settings = false;
  bool components = false;
  bool sort = false;
  bool no_sort = false;
  std::string out_dir;
  std::string format = "svg";
  std::string style = "paper";
  std::string unit = "mT";
  bool g_axis = false;
  bool params = false;
  bool data = false;
  std::string size = "85mm";
  int dpi = 600;
};

std::unique_ptr<Session> Open(const Options& o) {
  auto session = MakeSession();
  OpenProject(*session, o.project, o.sort);
  if (o.experiment != 0 && (o.experiment < 1 || o.experiment > session->project.ExperimentCount))
    throw std::runtime_error("--experiment " + std::to_string(o.experiment) + " is outside 1.." +
                             std::to_string(session->project.ExperimentCount) + " of " + o.project);
  return session;
}

// File order unless --sort; the old --no-sort is still accepted.
void AddOrderFlags(CLI::App* cmd, Options& o) {
  auto* sort = cmd->add_flag("--sort", o.sort,
                             "number the experiments by fitness, best first, as the window does (default: file order)");
  cmd->add_flag("--no-sort", o.no_sort, "keep the experiments in file order (the default)")->excludes(sort);
}

// The PDF is made in memory and written through common::OutputFile: the
// target is checked and the temporary file created before a page is drawn,
// so a folder that cannot be written gets one message at once.
void Print(const Options& o) {
  auto session = Open(o);
  RefuseOutputOverProjectFile(session->project, o.pdf, "the printout");
  common::OutputFile out(o.pdf);
  QByteArray bytes;
  int pages = 0;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setTitle(QStringLiteral("Spectra simulation"));
    pdf.setCreator(QStringLiteral("korvel print"));
    pdf.setResolution(600);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    report::PrintChoice choice;
    choice.settings = o.settings;
    choice.components = o.components;
    choice.all = o.experiment == 0;
    // A spectral file that cannot be read half way throws: `out` then
    // removes its temporary file and no half report is left.
    pages = print::PrintReport(pdf, *session, choice, o.experiment == 0 ? 1 : o.experiment, print::PrintTimeNow());
  }
  if (pages == 0) {
    const int J = o.experiment == 0 ? 1 : o.experiment;
    throw std::runtime_error("nothing to print: " + ExperimentName(session->project.Experiment(J), J) + " of " +
                             o.project + " has no domain");
  }
  out.Commit(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  std::printf("%s: %d pages\n", o.pdf.c_str(), pages);
}

// The picture of an experiment is named like its result file, with the
// picture format's extension in place of ".dat". Experiments that share
// their spectra (copies, or the same files in two experiments) would share
// that name; each of them gets its number after it ("iso1_iso1_3.svg").
std::vector<std::string> PictureNames(const Project& project, int first, int last, const std::string& format) {
  std::vector<std::string> stems;
  for (int J = first; J <= last; ++J) {
    std::string name = ResultFileName(project.Experiment(J));
    if (name.size() >= 4) name.resize(name.size() - 4);
    stems.push_back(name);
  }
  std::vector<std::string> names;
  for (std::size_t k = 0; k < stems.size(); ++k) {
    const bool shared = std::count(stems.begin(), stems.end(), stems[k]) > 1;
    names.push_back(stems[k] + (shared ? "_" + std::to_string(first + static_cast<int>(k)) : "") + "." + format);
  }
  return names;
}

void Plot(const Options& o) {
  draw::FigureSize size;
  std::string size_error;
  if (!draw::ParseFigureSize(o.size, size, size_error)) throw std::runtime_error(size_error);
  if (o.style == "screen" && o.format == "pdf") throw std::runtime_error("--style screen draws svg or png");
  auto session = Open(o);
  std::error_code ec;
  std::filesystem::create_directories(o.out_dir, ec);
  if (ec) throw std::runtime_error("cannot make the folder " + o.out_dir + ": " + ec.message());
  const int first = o.experiment == 0 ? 1 : o.experiment;
  const int last = o.experiment == 0 ? session->project.ExperimentCount : o.experiment;
  auto ws = MakeErrorWorkspace();
  const std::vector<std::string> names = PictureNames(session->project, first, last, o.format);
  for (int J = first; J <= last; ++J) {
    const std::string path =
        (std::filesystem::path(o.out_dir) / names[static_cast<std::size_t>(J - first)]).string();
    RefuseOutputOverProjectFile(session->project, path, "the picture of experiment " + std::to_string(J));
    ShowExperiment(*session, J);
    const Tspcmf& exp = session->project.Experiment(J);
    QString error;
    if (o.style == "screen") {
      draw::FitPicture picture;
      picture.shown = {session->buffers.get(), exp.SpectrumCount, exp.DomainCount};
      picture.title = draw::FitTitle(J, exp);
      error = draw::SaveFitPicture(QString::fromStdString(path), QString::fromStdString(o.format), picture);
    } else {
      // The parameter box shows errors: the error analysis runs on a
      // working copy, whose last simulation is then what is drawn.
      Tvrecica work = WorkingCopy(session->project, J);
      if (o.params) ErrorAnalysis(work, *session->buffers, *ws);
      draw::PaperFigure figure;
      figure.settings = &work.settings;
      figure.exp = &work.exp;
      figure.buffers = session->buffers.get();
      figure.options.unit = o.unit == "G" ? draw::FieldUnit::kGauss : draw::FieldUnit::kMilliTesla;
      figure.options.g_axis = o.g_axis;
      figure.options.params = o.params;
      figure.title = draw::FitTitle(J, work.exp);
      error = draw::SavePaperFigure(QString::fromStdString(path), QString::fromStdString(o.format), figure, size,
                                    o.dpi);
    }
    if (!error.isEmpty()) throw std::runtime_error(path + ": " + error.toStdString());
    std::printf("%s\n", path.c_str());
    if (o.data) {
      // The numbers of the picture beside it, from the same simulation.
      for (int W = 1; W <= exp.SpectrumCount; ++W) {
        const std::string data =
            (std::filesystem::path(o.out_dir) / ExportFileName(exp, W, ExportFormat::kCsv)).string();
        RefuseProjectFileAt(session->project, data, J);
        common::WriteFileAtomically(
            data, ExportText(session->project.MtpFileName, J, exp, *session->buffers, W, ExportFormat::kCsv));
        std::printf("%s\n", data.c_str());
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // No display needed: draw offscreen unless the caller chose a platform.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt takes options of its own out of argv (among them -style and
  // --style, which korvel plot has too): parse a copy made before.
  std::vector<std::string> arguments(argv, argv + argc);
  QGuiApplication qt(argc, argv);
  // Numbers in the report are written with "."; keep the C locale.
  std::setlocale(LC_ALL, "C");
  CLI::App app{"korvel-print - the printed report and pictures of the fits of a korvel project"};
  app.require_subcommand(1);
  Options o;
  auto* print = app.add_subcommand("print", "Print the report of a project into a PDF file");
  print->add_option("PROJECT.mtp", o.project, "the project")->required()->check(CLI::ExistingFile);
  print->add_option("--pdf", o.pdf, "the PDF file to write")->required();
  print->add_option("--experiment", o.experiment, "print only experiment N (N-th in the file; with --sort, N-th best)")
      ->check(CLI::Range(1, kMaxExperiments));
  print->add_flag("--settings", o.settings, "print the settings page first");
  print->add_flag("--components", o.components, "print a page of the domains after each experiment");
  AddOrderFlags(print, o);
  print->callback([&] { Print(o); });
  auto* plot = app.add_subcommand("plot", "Draw a picture of each experiment's fit, named like its result file (experiments that share their spectra get their number after the name)");
  plot->add_option("PROJECT.mtp", o.project, "the project")->required()->check(CLI::ExistingFile);
  plot->add_option("--out", o.out_dir, "the folder of the pictures")->required();
  plot->add_option("--format", o.format, "svg (default), pdf or png")->check(CLI::IsMember({"svg", "pdf", "png"}));
  plot->add_option("--style", o.style, "paper (default: white, field axis, residual) or screen (the window's look)")
      ->check(CLI::IsMember({"paper", "screen"}));
  plot->add_option("--unit", o.unit, "the field axis in mT (default) or G")->check(CLI::IsMember({"mT", "G"}));
  plot->add_flag("--g-axis", o.g_axis, "a g-value axis on top of each spectrum");
  plot->add_flag("--params", o.params,
                 "a box with the fitted parameters and their errors, aN, g_iso, the exchange frequency and chi^2");
  plot->add_option("--size", o.size, "85mm (default, one journal column), 170mm (two) or WIDTHxHEIGHT in mm");
  plot->add_option("--dpi", o.dpi, "dots per inch of png pictures (default 600)")->check(CLI::Range(30, 2400));
  plot->add_flag("--data", o.data, "write the numbers of each spectrum beside its picture (as korvel export)");
  plot->add_option("--experiment", o.experiment, "draw only experiment N (N-th in the file; with --sort, N-th best)")
      ->check(CLI::Range(1, kMaxExperiments));
  AddOrderFlags(plot, o);
  plot->callback([&] { Plot(o); });
  try {
    std::vector<char*> kept;
    for (std::string& a : arguments) kept.push_back(a.data());
    app.parse(static_cast<int>(kept.size()), kept.data());
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvel: %s\n", e.what());
    return 1;
  }
  return 0;
}
