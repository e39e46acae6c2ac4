/*
 * Implements the main window's handlers. Each one checks busy_ and whether a project exists, calls
 * a core routine on the session (new, open, save, stepping, alignment, local optimization), then
 * refreshes the texts and hands the session's buffers to the spectrum view. busy_ keeps handlers
 * from re-entering while the event loop is pumped during long work, and a close asked for
 * meanwhile waits in close_pending_ until CloseIfAsked. The filling_palette_ flag mutes
 * OnPaletteItemChanged whenever code itself writes grid cells. A local optimization runs on
 * fit_buffers_, a copy of the session's loaded spectra, and link_shows_ tells afterwards whether
 * the link reloaded the session buffers while it ran.
 */
#include "main_window.h"

#include "grouping_dialog.h"

#include <stdexcept>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableWidget>
#include <QUrl>

#include <exception>
#include <stdexcept>
#include <memory>
#include <vector>

#include "fitting/local_optimization.h"
#include "modifier_button.h"
#include "project/mtp_checks.h"
#include "project/weights.h"
#include "session/align.h"
#include "session/experiment_fit.h"
#include "session/new_project.h"
#include "session/presentation.h"
#include "session/save.h"
#include "session/stepping.h"
#include "window_texts.h"

namespace korvel::app {
namespace {

// Error texts are read with the local 8-bit codec before any dialog shows them.
QString Text(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

}  // namespace

MainWindow::MainWindow(WindowOptions options, QWidget* parent)
    : QMainWindow(parent),
      seams_(std::move(options.seams)),
      session_(MakeSession()),
      fit_buffers_(MakeSimBuffers()) {
  // "[*]" is Qt's placeholder that setWindowModified turns into the unsaved-changes mark.
  setWindowTitle(kWindowCaption + QStringLiteral("[*]"));
  setObjectName(QStringLiteral("Form1"));
  resize(900, 648);
  setAcceptDrops(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);
  // The window is centred on the primary screen's free area; this step is skipped when Qt reports
  // no primary screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  last_dir_ = QDir::currentPath();
  // Engine work on the session's buffers repaints between steps but takes no clicks or link
  // requests; a fit later gets a pump of its own.
  session_->buffers->pump = [] { PumpScreenOnly(); };
  // The fit buffers report diagnostics the same way the session's buffers do.
  fit_buffers_->diagnostics = session_->buffers->diagnostics;

  BuildToolbar();
  BuildCentre();
  BuildStatusBar();
  BuildShortcuts();
  BuildPrinting();
  // The dialog is made once and reused by OnNew and OnSpectraDoubleClick; it finds the shipped
  // defaults in the program folder and starts choosing files in the window's last folder.
  sestavi_ = new TMultipleGroups(this);
  sestavi_->program_folder = QCoreApplication::applicationDirPath();
  sestavi_->last_dir = last_dir_;
  ShowSessionBuffers();
  // The link starts last, after the panels and the view it updates exist.
  if (options.link) StartLink(options.link_options);
}

MainWindow::~MainWindow() {
  // The link and the widgets go before the session they refer to: a grid
  // cell still being edited commits its text while the grid is destroyed.
  busy_ = Busy::Closing;
  // busy_ is already Closing here, so any handler reached while the link and widgets are destroyed
  // returns at its busy check.
  delete link_;
  link_ = nullptr;
  // The central widget is deleted here, while session_ still exists; otherwise QMainWindow's own
  // destructor would delete it after session_ had been destroyed.
  delete centralWidget();
}

void MainWindow::StartLink(const net::LinkOptions& options) {
  // Each show loads experiment i into the session's buffers and is counted in link_shows_, so a
  // running fit can tell afterwards that those buffers changed.
  link_ = new net::LinkServer(
      *session_,
      [this](Session& s, int i) {
        ShowExperiment(s, i);
        ++link_shows_;
        OnLinkShowed();
      },
      options, this);
  connect(link_, &net::LinkServer::StatusChanged, this, [this](int panel, const QString& text) {
    // While a local optimization runs, panel 2 says so; the link's count
    // comes back when it ends.
    if (panel == 2 && busy_ == Busy::Fitting) return;
    SetPanel(panel, text);
  });
  connect(link_, &net::LinkServer::ParametersTaken, this, [this](int) {
    SetModified(true);
    OnLinkShowed();
  });
  QString error;
  // A failed listen only reports its reason in panel 4; the window is built all the same.
  if (!link_->Listen(&error)) SetPanel(4, QStringLiteral("Optimization link closed: ") + error);
}

// Experiments are numbered from 1, so a project with ExperimentCount 0 counts as none.
bool MainWindow::HasProject() const { return session_->project.ExperimentCount >= 1; }

// Callers check HasProject first; with no experiment there is nothing to return.
Tspcmf& MainWindow::Current() { return session_->project.Experiment(session_->project.CurrentExperiment); }

// Between two engine calls of a handler (an alignment, opening, saving)
// the window repaints, but clicks and link requests wait until the handler
// has finished: they would load other spectra into the buffers it works on.
void MainWindow::PumpScreenOnly() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

// A local optimization works on buffers of its own, so during it the user
// (Esc, the Stop button) and the link are served; every other handler sees
// the window busy and does nothing.
void MainWindow::PumpEverything() { QCoreApplication::processEvents(); }

// panels_ has five labels; this file writes panel 2 (optimization count), 3 (counts) and 4
// (messages).
void MainWindow::SetPanel(int panel, const QString& text) { panels_[panel]->setText(text); }

// modified_ is kept apart from Qt's flag because UpdateTitle sets a new title and has to apply the
// flag again.
void MainWindow::SetModified(bool modified) {
  modified_ = modified;
  setWindowModified(modified);
}

void MainWindow::UpdateTitle() {
  const std::string& file = session_->project.MtpFileName;
  QString title = kWindowCaption;
  // For example, a MtpFileName of "/data/run.mtp" gives the caption followed by " - run.mtp".
  if (!file.empty()) title += QStringLiteral(" - ") + QFileInfo(QString::fromStdString(file)).fileName();
  setWindowTitle(title + QStringLiteral("[*]"));
  setWindowModified(modified_);
}

void MainWindow::ShowError(const QString& text) {
  // Without a show_error seam the error is dropped, and the handler goes on exactly as after a
  // shown one.
  if (seams_.show_error) seams_.show_error(this, text);
}

void MainWindow::ShowSessionBuffers() {
  SpectrumShown shown;
  shown.buffers = session_->buffers.get();
  // With no project the counts stay at SpectrumShown's defaults.
  if (HasProject()) {
    shown.spectra = Current().SpectrumCount;
    shown.domains = Current().DomainCount;
  }
  view_->SetShown(shown);
}

// Every change of the shown experiment goes through here, and the texts and view are refreshed
// whether or not the show succeeds.
void MainWindow::ShowCurrent(int i) {
  try {
    ShowExperiment(*session_, i);
  } catch (const std::exception& e) {
    // The experiment stays as it was; its spectra are not in the buffers.
    session_->project.CurrentExperiment = i;
    ShowError(Text(e));
  }
  RefreshTexts();
  ShowSessionBuffers();
}

void MainWindow::RefreshTexts() {
  UpdateTitle();
  if (!HasProject()) return;
  const Tspcmf& exp = Current();
  SetPanel(3, CountsPanelText(exp));
  stevilka_->setText(QString::number(session_->project.CurrentExperiment));
  fitness_->setText(FitnessText(exp.Fitness));
  label3_->setText(QStringLiteral("(%1):").arg(exp.FitnessType));
  (session_->project.vreca.settings.OptimizerKind == 1 ? hea_ : dso_)->setChecked(true);
  // Spectra are numbered from 1; the field is left empty when the experiment has no spectrum.
  sum_->setText(exp.SpectrumCount >= 1 ? QString::number(SignalToNoise(exp.Spectra[1])) : QString());
  ime_spektra_->setPlainText(SpectrumLines(exp).join(QLatin1Char('\n')));
  FillPalette();
}

void MainWindow::FillPalette() {
  // Keeps OnPaletteItemChanged from treating these writes as user edits.
  filling_palette_ = true;
  const Tspcmf* exp = HasProject() ? &Current() : nullptr;
  for (int r = 0; r < kGridRows; ++r) {
    // Without a project every row gets empty cells, which clears the grid.
    const PaletteCells cells = exp ? PaletteRowCells(*exp, r) : PaletteCells{};
    paleta_->item(r, 0)->setText(cells.name);
    paleta_->item(r, 1)->setText(cells.value);
    MarkNearLimit(r);
    PaintSwitchCell(r);
  }
  filling_palette_ = false;
}

void MainWindow::MarkNearLimit(int row) {
  // A change of the cell's colour is a change of the item, which must not
  // read as an edit.
  const bool filling = filling_palette_;
  // The old value is restored at the end: a call from FillPalette leaves the flag set, and a call
  // from OnSwitchDoubleClick leaves it clear.
  filling_palette_ = true;
  const QString note =
      HasProject() ? PaletteLimitNote(session_->project.vreca.settings, Current(), row) : QString();
  paleta_->item(row, 1)->setBackground(note.isEmpty() ? QBrush() : QBrush(kNearLimit));
  paleta_->item(row, 1)->setToolTip(note);
  filling_palette_ = filling;
}

void MainWindow::PaintSwitchCell(int row) {
  // Header rows and empty rows below the last domain keep the button face colour.
  QColor colour = kButtonFace;
  if (HasProject()) {
    const Tspcmf& exp = Current();
    const PaletteRow at = MapPaletteRow(exp, row);
    if (at.IsParameter()) colour = exp.Domains[at.domain].Switches[at.param] ? kSwitchOn : kSwitchOff;
  }
  stikala_->item(row, 0)->setBackground(colour);
}

void MainWindow::OnNew() {
  if (busy_ != Busy::None) return;
  // Unsaved changes are asked about first; Cancel, or a Save that does not happen, keeps the
  // current project.
  if (modified_ && seams_.ask_unsaved) {
    const UnsavedAnswer a = seams_.ask_unsaved(this);
    if (a == UnsavedAnswer::Cancel) return;
    if (a == UnsavedAnswer::Save && !SaveBeforeReplacing())
      return;
  }
  sestavi_->ResetForNew();
  // ResetForNew clears the previous request before the dialog opens; a cancelled dialog changes
  // nothing.
  if (sestavi_->exec() != QDialog::Accepted) return;
  try {
    NewProjectRequest request = sestavi_->Request();
    // The request is checked twice: once as the dialog gives it, and again after
    // ExpandChosenColumns has rewritten it from the column choice.
    CheckNewProjectRequest(request);
    std::vector<std::string> notes;
    ExpandChosenColumns(request, sestavi_->Column(), std::nullopt, false, notes);
    CheckNewProjectRequest(request);
    // The project's folder is that of its first file; the defaults go there.
    const std::string folder = FolderOfPath(request.files.front().front());
    const std::string defaults =
        EnsureDefaultsFile(folder, QFile::encodeName(sestavi_->program_folder).toStdString());
    // The project is built separately and moved into the session only after every step has
    // succeeded, so an exception leaves the current project untouched.
    auto made = std::make_unique<Project>();
    MakeNewProject(*made, request, defaults);
    // What each file records, under what the conditions grid gives.
    ApplyRecordedConditions(*made, request, std::nullopt, notes);
    session_->project = std::move(*made);
  } catch (const std::exception& e) {
    ShowError(Text(e));
    return;
  }
  // last_dir_ takes the dialog's folder only for a project that was really made.
  last_dir_ = sestavi_->last_dir;
  ShowCurrent(1);
  // A new project has no file yet, so it starts out modified.
  SetModified(true);
}

void MainWindow::OnSpectraDoubleClick() {
  // Editing needs a current experiment with at least one domain.
  if (busy_ != Busy::None || !HasProject() || Current().DomainCount < 1) return;
  Project& project = session_->project;
  // The defaults are loaded lazily before the dialog opens, because ApplyTo re-types components
  // with the project's defaults.
  if (!project.DefaultsLoaded) {
    try {
      const std::string defaults = EnsureDefaultsFile(
          project.ProjectDir, QFile::encodeName(sestavi_->program_folder).toStdString());
      LoadDefaults(project, defaults);
    } catch (const std::exception& e) {
      ShowError(Text(e));
      return;
    }
  }
  sestavi_->LoadExperiment(Current());
  const bool accepted = sestavi_->exec() == QDialog::Accepted;
  bool ok = true;
  if (accepted) {
    try {
      sestavi_->ApplyTo(project, Current());
    } catch (const std::exception& e) {
      ok = false;
      ShowError(Text(e));
    }
  }
  // EndEdit runs on every path, whether the dialog was rejected, applied or failed, so the next
  // OnNew finds the dialog in its new-project state.
  sestavi_->EndEdit();
  if (accepted && ok) {
    ShowCurrent(project.CurrentExperiment);
    SetModified(true);
  }
}

void MainWindow::OnOpen() {
  if (busy_ != Busy::None) return;
  const QString name = seams_.open_file ? seams_.open_file(this, QStringLiteral("Open"), last_dir_, kOpenFilter)
                                        : QString();
  if (name.isEmpty()) return;
  // A name without a suffix gets ".mtp": "run" becomes "run.mtp", while "run.txt" is kept as it
  // is.
  OpenProjectFile(QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".mtp") : name);
}

bool MainWindow::OpenProjectFile(const QString& path) {
  if (busy_ != Busy::None) return false;
  if (modified_ && seams_.ask_unsaved) {
    const UnsavedAnswer a = seams_.ask_unsaved(this);
    if (a == UnsavedAnswer::Cancel) return false;
    if (a == UnsavedAnswer::Save && !SaveBeforeReplacing())
      return false;
  }
  // Every handler that checks busy_ returns until opening ends, even though OpenProject repaints
  // in between.
  busy_ = Busy::Opening;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SetPanel(4, QStringLiteral("Opening ") + QFileInfo(path).fileName());
  bool ok = true;
  try {
    // The progress callback is a captureless lambda; the window travels as the void* user argument
    // and is cast back.
    OpenProject(
        *session_, QFile::encodeName(path).toStdString(), true,
        [](int done, int total, void* user) {
          static_cast<MainWindow*>(user)->SetPanel(
              4, QStringLiteral("Opening - experiment %1 of %2 shown").arg(done).arg(total));
        },
        this);
    // last_dir_ changes only after a successful open.
    last_dir_ = QFileInfo(path).absolutePath();
  } catch (const std::exception& e) {
    ok = false;
    ShowError(Text(e));
  }
  // The cursor and busy_ are restored before either branch, so ShowCurrent and error dialogs run
  // unblocked.
  QApplication::restoreOverrideCursor();
  busy_ = Busy::None;
  if (ok) {
    SetModified(false);
    SetPanel(4, kNoMessages);
    RefreshTexts();
    ShowSessionBuffers();
    // A hand-written project may read and still be wrong: say where.
    const auto warnings =
        CheckProjectFile(QFile::encodeName(path).toStdString(), session_->project.vreca.settings);
    if (!warnings.empty()) {
      QStringList lines;
      for (const std::string& w : warnings) lines << QString::fromLocal8Bit(w.c_str());
      ShowError(QStringLiteral("The project reads, but check these lines:\n") + lines.join(QLatin1Char('\n')));
    }
  } else {
    SetPanel(4, kNoMessages);
    // The failed file may have left its spectra in the buffers.
    if (HasProject()) ShowCurrent(session_->project.CurrentExperiment);
  }
  // A close asked for while the file was opening happens now.
  CloseIfAsked();
  return ok;
}

bool MainWindow::SaveBeforeReplacing() {
  // A new project has no file yet: ask for one as the save button does.
  if (session_->project.MtpFileName.empty()) {
    OnSave(Qt::NoModifier);
    // OnSave may be cancelled in its file dialog or may fail; modified_ still being set means the
    // project was not saved.
    return !modified_;
  }
  return SaveProjectFile(QString::fromStdString(session_->project.MtpFileName));
}

void MainWindow::OnSave(Qt::KeyboardModifiers modifiers) {
  // Shift with Save writes only the current experiment's result file.
  if (modifiers & Qt::ShiftModifier) {
    OnSaveCurrentSpectrum();
    return;
  }
  if (busy_ != Busy::None || !HasProject() || Current().DomainCount < 1) return;
  QString name = seams_.save_file ? seams_.save_file(this, QStringLiteral("Save"), last_dir_, kSaveFilter)
                                  : QString();
  if (name.isEmpty()) return;
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".mtp");
  SaveProjectFile(name);
}

bool MainWindow::SaveProjectFile(const QString& path) {
  // Same guards as OnSave, plus an empty path; a busy window saves nothing and reports failure.
  if (busy_ != Busy::None || !HasProject() || Current().DomainCount < 1 || path.isEmpty()) return false;
  busy_ = Busy::Saving;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SetPanel(4, QStringLiteral("Error calculation!"));
  bool ok = true;
  try {
    SaveProject(
        *session_, QFile::encodeName(path).toStdString(), {},
        [](SavePhase phase, int done, int total, void* user) {
          auto* w = static_cast<MainWindow*>(user);
          if (phase == SavePhase::ErrorCalculation)
            w->SetPanel(4, QStringLiteral("Error calculation! (experiment %1 of %2)").arg(done).arg(total));
          else
            w->SetPanel(4, QStringLiteral("Saving files! (%1 of %2)").arg(done).arg(total));
        },
        this);
    last_dir_ = QFileInfo(path).absolutePath();
  } catch (const std::exception& e) {
    ok = false;
    ShowError(Text(e));
  }
  QApplication::restoreOverrideCursor();
  busy_ = Busy::None;
  SetPanel(4, kNoMessages);
  // The modified mark is cleared only on success; the current experiment is reloaded and shown
  // whatever the outcome.
  if (ok) SetModified(false);
  ShowCurrent(session_->project.CurrentExperiment);
  CloseIfAsked();
  return ok;
}

void MainWindow::OnSaveCurrentSpectrum() {
  if (busy_ != Busy::None || !HasProject()) return;
  SetPanel(4, QStringLiteral("Saving current spectrum only!"));
  const std::string& mtp = session_->project.MtpFileName;
  try {
    // Result files go into the project's results folder, which a project
    // without a file has not got yet.
    if (mtp.empty())
      throw std::runtime_error("Save the project first: its result files go into the folder <project>_results "
                               "beside it.");
    // The result file goes into the results folder derived from the .mtp path.
    WriteResultFile(*session_, session_->project.CurrentExperiment, ResultsFolder(mtp));
  } catch (const std::exception& e) {
    ShowError(Text(e));
  }
  SetPanel(4, kNoMessages);
  RefreshTexts();
  ShowSessionBuffers();
}

// With no project there is nothing to step through.
void MainWindow::OnPrevious() {
  if (busy_ != Busy::None || !HasProject()) return;
  const Project& p = session_->project;
  // Steps wrap around: from experiment 1 of 5 this goes to 5.
  ShowCurrent(p.CurrentExperiment <= 1 ? p.ExperimentCount : p.CurrentExperiment - 1);
}

void MainWindow::OnNext() {
  if (busy_ != Busy::None || !HasProject()) return;
  const Project& p = session_->project;
  // From experiment 5 of 5 this wraps to 1.
  ShowCurrent(p.CurrentExperiment >= p.ExperimentCount ? 1 : p.CurrentExperiment + 1);
}

void MainWindow::OnLayers() {
  view_->SetLayers({domene_->isChecked(), razlika_->isChecked(), showintegral_->isChecked()});
}

void MainWindow::OnStep(int direction, Qt::KeyboardModifiers modifiers) {
  if (busy_ != Busy::None || !HasProject()) return;
  // Shift and Control each change the step size through StepMultiplier.
  const double multiplier =
      StepMultiplier(modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
  // The step acts on the palette's selected row; a false result leaves everything unmarked and not
  // redrawn.
  if (!StepParameter(Current(), session_->project.vreca.settings, paleta_->currentRow(), direction, multiplier))
    return;
  SetModified(true);
  // The simulation runs again before the texts, so the fitness shown belongs to the changed
  // parameter.
  QuickSimulation(*session_);
  RefreshTexts();
  ShowSessionBuffers();
}

void MainWindow::OnResimulate() {
  if (busy_ != Busy::None || !HasProject()) return;
  // Aligns again and redraws without marking the project modified.
  AlignSpectra(session_->project, session_->project.CurrentExperiment, *session_->buffers);
  RefreshTexts();
  ShowSessionBuffers();
}

void MainWindow::OnOptimizer(int kind) {
  // Only the setting changes; a local optimization starts only while dso_ is checked.
  session_->project.vreca.settings.OptimizerKind = static_cast<std::uint8_t>(kind);
}

void MainWindow::OnFitnessDoubleClick() {
  if (busy_ != Busy::None || !HasProject()) return;
  // FitnessType alternates between 0 and 1, and the quick simulation recomputes the fitness under
  // the new type.
  Current().FitnessType = (Current().FitnessType + 1) % 2;
  SetModified(true);
  QuickSimulation(*session_);
  RefreshTexts();
  ShowSessionBuffers();
}

void MainWindow::OnPaletteItemChanged(int row, int column) {
  // Changes written by code, and any edit made while the window is busy, are ignored.
  if (filling_palette_ || busy_ != Busy::None) return;
  // The flag is raised before the cells are written back, so those writes do not call this handler
  // again.
  filling_palette_ = true;
  if (!HasProject() || MapPaletteRow(Current(), row).domain == 0) {
    // Below the last domain there is nothing to edit.
    paleta_->item(row, 0)->setText(QString());
    paleta_->item(row, 1)->setText(QString());
    filling_palette_ = false;
    return;
  }
  const PaletteCommit commit =
      column == 1 ? CommitPaletteText(Current(), row, paleta_->item(row, 1)->text()) : PaletteCommit{};
  if (!commit.stored) {
    // Header rows, the name column and texts that are no number show what
    // the project holds.
    const PaletteCells cells = PaletteRowCells(Current(), row);
    paleta_->item(row, 0)->setText(cells.name);
    paleta_->item(row, 1)->setText(cells.value);
    filling_palette_ = false;
    return;
  }
  filling_palette_ = false;
  SetModified(true);
  // A stored value is simulated and aligned, then RefreshTexts refills the grid in the project's
  // own format, so the typed text is put back only after that.
  QuickSimulation(*session_);
  AlignSpectra(session_->project, session_->project.CurrentExperiment, *session_->buffers);
  RefreshTexts();
  // The edited cell keeps the text as typed, with its unit.
  filling_palette_ = true;
  paleta_->item(row, 1)->setText(commit.cell);
  filling_palette_ = false;
  ShowSessionBuffers();
}

void MainWindow::OnSwitchDoubleClick(int row) {
  if (busy_ != Busy::None || !HasProject()) return;
  Tspcmf& exp = Current();
  const PaletteRow at = MapPaletteRow(exp, row);
  if (at.IsParameter()) {
    // A reference into the experiment, so the toggle changes the project itself.
    bool& on = exp.Domains[at.domain].Switches[at.param];
    on = !on;
    // The last domain's weight is what the others leave: it has no switch
    // of its own, as the project reader keeps it.
    ForceLastWeightSwitchOff(exp);
    SetModified(true);
    // The near-limit mark applies only to fitted parameters, so it is recomputed after the switch
    // changes.
    MarkNearLimit(row);
  }
  // Painted even for rows that are not parameters, restoring the button face colour.
  PaintSwitchCell(row);
}

void MainWindow::OnLocalOptimization(Qt::KeyboardModifiers modifiers) {
  // While a fit runs, the same button, now labelled "Stop", only asks it to stop.
  if (busy_ == Busy::Fitting) {
    RequestStop();
    return;
  }
  if (busy_ != Busy::None || !HasProject()) return;
  // The fit starts only with dso_ checked and Shift held; a plain click does nothing.
  if (!dso_->isChecked() || !(modifiers & Qt::ShiftModifier)) return;

  Project& project = session_->project;
  const int i = project.CurrentExperiment;
  // The fit works on a working copy, which is written back into the project only if the fit
  // succeeds.
  Tvrecica work = WorkingCopy(project, i);
  // The fit runs on buffers of its own holding this experiment's spectra:
  // link requests answered between two of its steps load other
  // experiments into the session's buffers.
  static_cast<LoadedSpectra&>(*fit_buffers_) = static_cast<const LoadedSpectra&>(*session_->buffers);
  // During the fit, user input and the link are served between steps.
  fit_buffers_->pump = [] { PumpEverything(); };
  const int shows_before = link_shows_;

  busy_ = Busy::Fitting;
  // The flag is cleared so that an earlier stop request does not end this fit at its first step.
  stop_requested_ = false;
  las_->setText(QStringLiteral("Stop"));
  las_->setToolTip(QStringLiteral("Stop the local optimization, keeping its best point (Esc)"));
  SetPanel(2, QStringLiteral("1 optimizing"));
  SetPanel(4, QStringLiteral("Local Optimization !"));
  // The view shows the fit's own buffers while the fit runs.
  view_->SetShown({fit_buffers_.get(), work.exp.SpectrumCount, work.exp.DomainCount});

  bool ok = true;
  try {
    // Each step updates the panels and the view; returning false ends the fit, which happens at
    // the first step after RequestStop or a close.
    LocalOptimization(work, *fit_buffers_, [this](int steps, double best) {
      SetPanel(4, QStringLiteral("Local Optimization ! %1 steps, best \u03C72 %2")
                      .arg(steps)
                      .arg(WindowLocale().toString(best, 'g', 4)));
      fitness_->setText(FitnessText(static_cast<float>(best)));
      view_->update();
      if (on_fit_step) on_fit_step(steps, best);
      return !stop_requested_;
    });
  } catch (const std::exception& e) {
    ok = false;
    ShowError(Text(e));
  }
  if (ok) {
    // Frequency corrections are folded into the fitted experiment before it replaces the stored
    // one.
    FoldFrequencyCorrections(work.exp);
    project.Experiment(i) = work.exp;
    SetModified(true);
  }
  busy_ = Busy::None;
  las_->setText(QStringLiteral("Local Optimization"));
  las_->setToolTip(QStringLiteral("Hold Shift and clik to launch the current only and immediately"));
  // Without a link, panel 2 goes back to "0 optimizing"; otherwise it shows the link's own text.
  SetPanel(2, link_ ? QString::fromStdString(link_->Service().Panel(2)) : QStringLiteral("0 optimizing"));
  SetPanel(4, kNoMessages);
  // If the link showed anything during the fit, or the current experiment changed, the session
  // buffers may hold other spectra, so experiment i is loaded again; otherwise a quick simulation
  // is enough.
  if (link_shows_ != shows_before || project.CurrentExperiment != i) {
    ShowCurrent(i);
  } else {
    QuickSimulation(*session_);
    RefreshTexts();
    ShowSessionBuffers();
  }
  CloseIfAsked();
}

void MainWindow::CloseIfAsked() {
  if (!close_pending_) return;
  close_pending_ = false;
  // Queued, so the close runs after the current handler has returned and cleared busy_.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::OnLinkShowed() {
  // During a local optimization the window keeps showing the fit.
  if (busy_ == Busy::Fitting) return;
  RefreshTexts();
  ShowSessionBuffers();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // A double click on the fitness field switches the fitness type; a double click in the spectra
  // text opens the edit dialog. Both events are consumed.
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == fitness_) {
      OnFitnessDoubleClick();
      return true;
    }
    if (watched == ime_spektra_->viewport()) {
      OnSpectraDoubleClick();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (busy_ != Busy::None) {
    // Long work ends first (a fit at its next step), then the window closes.
    stop_requested_ = true;
    close_pending_ = true;
    event->ignore();
    return;
  }
  // Choosing Save runs OnSave; if the project is still modified afterwards (the save was cancelled
  // or failed), the window stays open.
  if (modified_ && seams_.ask_unsaved) {
    const UnsavedAnswer a = seams_.ask_unsaved(this);
    if (a == UnsavedAnswer::Cancel) {
      event->ignore();
      return;
    }
    if (a == UnsavedAnswer::Save) {
      OnSave(Qt::NoModifier);
      if (modified_) {
        event->ignore();
        return;
      }
    }
  }
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only a single local file with the .mtp suffix, in any letter case (RUN.MTP too), is accepted.
  if (urls.size() == 1 && urls.front().isLocalFile() &&
      QFileInfo(urls.front().toLocalFile()).suffix().compare(QLatin1String("mtp"), Qt::CaseInsensitive) == 0)
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only the first dropped URL is opened.
  if (urls.isEmpty()) return;
  event->acceptProposedAction();
  const QString path = urls.front().toLocalFile();
  // Open after the drop has finished, not inside the drag's event.
  QMetaObject::invokeMethod(this, [this, path] { OpenProjectFile(path); }, Qt::QueuedConnection);
}

}  // namespace korvel::app
