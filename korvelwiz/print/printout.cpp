/*
 * Draws a report page by page onto a paged device. The pages come from report::PlanPages. Each
 * experiment page first shows its experiment in the session, then runs the error analysis on a
 * fresh working copy built from settings copied once. A component page draws from the working copy
 * and buffers left by the last experiment page. The progress callback can stop the flow before any
 * page.
 */
#include "printout.h"

#include <QDateTime>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>

#include "fitting/error_analysis.h"
#include "report_pages.h"

namespace korvel::print {

report::PrintTime PrintTimeNow() {
  const QDateTime now = QDateTime::currentDateTime();
  const QLocale locale;
  return {locale.toString(now.time(), QStringLiteral("HH:mm:ss")).toStdString(),
          locale.toString(now.date(), QLocale::ShortFormat).toStdString()};
}

int PrintReport(QPagedPaintDevice& device, Session& session, const report::PrintChoice& choice, int current,
                const report::PrintTime& when, const PrintProgress& progress) {
  Project& project = session.project;
  // This check is made whatever the choice asks for, so an empty current experiment yields 0 pages
  // before anything is drawn.
  if (current >= 1 && current <= project.ExperimentCount && project.Experiment(current).DomainCount <= 0) return 0;
  const std::vector<report::PagePlan> pages = report::PlanPages(choice, project.ExperimentCount, current);
  if (pages.empty()) return 0;

  const report::PageUnits u = report::UnitsOfPage(device.width(), device.height());
  const ProjectSettings settings = project.vreca.settings;  // copied once, as the flow starts
  const int total = static_cast<int>(pages.size());
  // Asked before the painter starts the document, so a stop at once
  // leaves no empty page behind.
  if (progress && !progress(1, total)) return 0;
  auto ws = MakeErrorWorkspace();
  Tvrecica work;
  QPainter painter(&device);
  painter.setRenderHint(QPainter::Antialiasing, true);
  int drawn = 0;
  for (const report::PagePlan& page : pages) {
    // Later pages are asked about before newPage, so a stop keeps the pages drawn and adds no
    // blank one.
    if (progress && drawn > 0 && !progress(drawn + 1, total)) break;
    if (drawn > 0) device.newPage();
    ++drawn;
    if (page.kind == report::PageKind::kSettings) {
      DrawSettingsPage(painter, u, settings, project.MtpFileName, when);
      continue;
    }
    if (page.kind == report::PageKind::kExperiment) {
      ShowExperiment(session, page.experiment);
      // A fresh copy from the project each time keeps the computed errors out of the project.
      work = Tvrecica{settings, project.Experiment(page.experiment)};
      // Printed even when the matrix is singular: the errors are then the
      // analysis' fallback from the grid steps.
      ErrorAnalysis(work, *session.buffers, *ws);
    }
    const ExperimentPage data{page.experiment, &work.exp, session.buffers.get(), project.MtpFileName, when, &settings};
    if (page.kind == report::PageKind::kExperiment) DrawExperimentPage(painter, u, data);
    else DrawComponentPage(painter, u, data);
  }
  // Ending the painter finishes the document; drawn counts every page begun.
  painter.end();
  return drawn;
}

}  // namespace korvel::print
