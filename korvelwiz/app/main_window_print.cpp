// The main window's printout (ToolButton8, Ctrl+P) and the spectrum area's
// "Save picture" context action.
#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>

#include <exception>

#include "fit_picture.h"
#include "main_window.h"
#include "print_setup_dialog.h"
#include "printout.h"
#include "session/result_file_guard.h"

namespace korvel::app {

void MainWindow::BuildPrinting() {
  print_setup_ = new TOKBottomDlg(this);
  auto* save_picture = new QAction(QStringLiteral("Save picture..."), view_);
  save_picture->setObjectName(QStringLiteral("SavePicture"));
  connect(save_picture, &QAction::triggered, this, [this] { OnSavePicture(); });
  view_->addAction(save_picture);
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// Shows and analyses every printed experiment in turn, as the printout
// needs its errors; the last one printed stays current.
void MainWindow::OnPrint() {
  if (busy_ != Busy::None || !HasProject() || Current().DomainCount <= 0) return;
  if (!seams_.run_dialog || !seams_.run_dialog(this, *print_setup_)) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Spectra simulation"));
  printer.setPageOrientation(QPageLayout::Portrait);
  if (!seams_.choose_printer || !seams_.choose_printer(this, printer)) return;
  busy_ = Busy::Printing;
  stop_requested_ = false;
  const int current = session_->project.CurrentExperiment;
  // Esc stops before the next page; the pages so far are printed.
  const auto progress = [this](int page, int pages) {
    SetPanel(4, QStringLiteral("Printing page %1 of %2").arg(page).arg(pages));
    // Esc is seen here; the link waits, as the printout uses the session's buffers.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    return !stop_requested_;
  };
  try {
    print::PrintReport(printer, *session_, print_setup_->Choice(), current, print::PrintTimeNow(), progress);
    SetPanel(4, stop_requested_ ? QStringLiteral("Printing stopped") : kNoMessages);
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  }
  busy_ = Busy::None;
  RefreshTexts();
  ShowSessionBuffers();
  CloseIfAsked();
}

void MainWindow::OnSavePicture() {
  if (busy_ != Busy::None || !HasProject()) return;
  const QString name = seams_.save_file
                           ? seams_.save_file(this, QStringLiteral("Save picture"), last_dir_,
                                              QStringLiteral("SVG picture (*.svg);;PNG picture (*.png)"))
                           : QString();
  if (name.isEmpty()) return;
  const QString suffix = QFileInfo(name).suffix().toLower();
  const QString format = suffix == QLatin1String("png") ? suffix : QStringLiteral("svg");
  const QString path = suffix == format ? name : name + QLatin1Char('.') + format;
  draw::FitPicture picture;
  picture.shown = view_->Shown();
  picture.layers = view_->Layers();
  picture.title = draw::FitTitle(session_->project.CurrentExperiment, Current());
  try {
    RefuseOutputOverProjectFile(session_->project, path.toStdString(), "the picture");
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
    return;
  }
  const QString error = draw::SaveFitPicture(path, format, picture, view_->size().expandedTo(QSize(600, 400)));
  if (!error.isEmpty()) ShowError(error);
}

}  // namespace korvel::app
