/*
 * Main window of the analysis program: it loads a population file through the session pipeline,
 * shows the result in controls, charts, pictures and a memo, and saves a report. Each command
 * (load, refresh, new minimum density) ends in FinishCommand. That either starts a weight
 * correction in an external engine, polled by a timer until it finishes or fails, or saves the
 * report at once, and both routes end in SaveReportNow. ForgetCorrection runs whenever a new
 * analysis replaces the old one, and settings_ready_ keeps control handlers from redrawing while
 * the window sets controls itself. Dialogs and messages go through the seams given at
 * construction, and window layout and control positions go to and from an ini file.
 */
#include "analysis_window.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include "analysis/analysis_settings.h"
#include "bubble_chart_view.h"
#include "common/text_file.h"
#include "picture_painter.h"
#include "statistics/statistics.h"
#include "statistics_charts.h"
#include "velta_error.h"
#include "window_settings.h"

namespace velta::app {
namespace {

// Converts one byte per character, so analysis texts keep their 8-bit characters.
QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// An unset variable reads as empty.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// Seams that open the real file dialog and information box; the window shows dialogs and messages
// only through these.
WindowSeams DialogSeams() {
  WindowSeams seams;
  seams.OpenFileName = [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
  };
  seams.Message = [](QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox::information(parent, caption, text);
  };
  return seams;
}

AnalysisWindow::AnalysisWindow(std::string ini_path, std::string program_dir, WindowSeams seams, QWidget* parent)
    : QMainWindow(parent), ini_path_(std::move(ini_path)), program_dir_(std::move(program_dir)), seams_(std::move(seams)) {
  setObjectName("FormVELTA");
  setWindowTitle("VELTA Maker");
  resize(975, 706);
  setAcceptDrops(true);
  // The correction drives the window's own engine, and ForgetCorrection stops it through this
  // pointer.
  wc_.Engine = &engine_;
  // The pipeline runs on the window thread: the panel is repainted at once
  // so that its progress texts show during a long load.
  session_.Status = [this](const std::string& text) {
    status0_->setText(Latin1(text));
    status0_->repaint();
  };
  // The layout comes first, because the timer slot and ReadSettings use widgets it creates.
  BuildLayout();
  timer_ = new QTimer(this);
  timer_->setObjectName("Timer1");
  // Each tick calls PollCorrection; the timer runs only from a started correction until it ends or
  // is forgotten.
  timer_->setInterval(kWcPollIntervalMs);
  connect(timer_, &QTimer::timeout, this, [this] { PollCorrection(); });
  ReadSettings();
}

AnalysisWindow::~AnalysisWindow() = default;

void AnalysisWindow::ReadSettings() {
  // Controls set below may fire handlers; while this flag is false, PlottingOptionClicked draws
  // nothing.
  settings_ready_ = false;
  try {
    if (const std::optional<VeltaMakerIni> ini = ReadVeltaIniFile(ini_path_)) {
      const QRect g = geometry();
      move(ini->Left.value_or(g.x()), ini->Top.value_or(g.y()));
      resize(ini->Width.value_or(width()), ini->Height.value_or(height()));
      for (int i = 0; i < 5; ++i)
        if (const auto fraction = ini->TrackBars[i])
          sigma_bars_[i]->setValue(static_cast<int>(std::lround(*fraction * 200)));
      // Page and option indices out of range are ignored rather than applied.
      if (ini->PlotsPageIndex && *ini->PlotsPageIndex >= 0 && *ini->PlotsPageIndex < page_control2_->count())
        page_control2_->setCurrentIndex(*ini->PlotsPageIndex);
      if (ini->AutomaticWc) automatic_wc_->setChecked(*ini->AutomaticWc);
      if (ini->PlottingAvg && *ini->PlottingAvg >= 0 && *ini->PlottingAvg <= 2)
        plotting_[*ini->PlottingAvg]->setChecked(true);
      if (ini->DefaultPath) default_path_ = *ini->DefaultPath;
      if (ini->EnginePath) engine_path_ = *ini->EnginePath;
    }
  } catch (const std::exception& e) {
    // A bad ini file is reported, and the window still becomes ready below.
    Error(e.what());
  }
  settings_ready_ = true;
}

void AnalysisWindow::WriteSettings() {
  VeltaMakerIniValues values;
  values.Top = y();
  values.Left = x();
  values.Height = height();
  values.Width = width();
  for (int i = 0; i < 5; ++i) values.SigmaPositions[i] = sigma_bars_[i]->value();
  values.PlotsPageIndex = page_control2_->currentIndex();
  values.AutomaticWc = automatic_wc_->isChecked();
  values.PlottingAvg = PlottingOption();
  // The folder remembered is the project folder of the current batch.
  values.DefaultWorkingPath = session_.Batch->ProjectDir;
  values.EnginePath = engine_path_;
  WriteWindowSettings(ini_path_, values);
}

void AnalysisWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Runs once, on the first show; with kShowHiddenPages set, the pages stay visible.
  if (hidden_pages_done_ || kShowHiddenPages) return;
  hidden_pages_done_ = true;
  for (int page : {kPageZoomTauWPa, kPageZoomPhiProt, kPageDebug}) page_control2_->setTabVisible(page, false);
  // If a now hidden page was current, e.g. restored from the ini file, the first page is shown
  // instead.
  if (!page_control2_->isTabVisible(page_control2_->currentIndex())) page_control2_->setCurrentIndex(0);
}

void AnalysisWindow::closeEvent(QCloseEvent* event) {
  // A waiting correction is stopped before the window goes.
  ForgetCorrection();
  try {
    WriteSettings();
  } catch (const std::exception& e) {
    Error(e.what());
  }
  // Closing is never refused, even if saving the settings failed.
  event->accept();
}

void AnalysisWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags that carry URLs are accepted; dropEvent then checks for a local file.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void AnalysisWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Several files dropped: the first one is loaded.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  const QString path = urls.first().toLocalFile();
  // Queued with zero delay, so the drop handler returns before the long load runs.
  QTimer::singleShot(0, this, [this, path] { Load(path); });
}

void AnalysisWindow::Load(const QString& given) {
  QString path = given;
  // An empty path opens a dialog that starts in default_path_; cancelling it leaves everything as
  // it was.
  if (path.isEmpty()) {
    path = seams_.OpenFileName(this, "Load HEO solutions", QString::fromStdString(default_path_),
                               "HEO population files (*.pop);;All files (*)");
    if (path.isEmpty()) return;
  }
  // Notes gathered before a failure are still shown, ahead of the error message.
  Notes notes;
  try {
    // The ini file is read afresh for each load and handed to the pipeline.
    LoadAndAnalyse(session_, path.toStdString(), ReadVeltaIniFile(ini_path_), notes);
  } catch (const std::exception& e) {
    // The last analysis stays, and so does its correction.
    ShowNotes(notes);
    Error(e.what());
    return;
  }
  // The old correction is dropped only after a successful load.
  ForgetCorrection();
  setWindowTitle(Latin1(session_.Names.Caption));
  // The notes come over the drawn analysis, which they qualify.
  ShowAnalysis(true);
  ShowNotes(notes);
  FinishCommand();
}

void AnalysisWindow::Refresh() {
  // Nothing can be recomputed before a first successful load.
  if (!session_.Loaded) return;
  try {
    RefreshAnalysis(session_);
  } catch (const std::exception& e) {
    Error(e.what());
    return;
  }
  ForgetCorrection();
  // The chi-square and runs charts stay as they are; only the density chart and the pictures are
  // redrawn.
  ShowAnalysis(false);
  FinishCommand();
}

void AnalysisWindow::EnterDensMin() {
  if (!session_.Loaded) return;
  try {
    // The pipeline parses the entered text; a rejected value leaves the analysis and its
    // correction as they were.
    velta::EnterDensMin(session_, dens_min_->text().toStdString());
  } catch (const std::exception& e) {
    Error(e.what());
    return;
  }
  ForgetCorrection();
  ShowAnalysis(true);
  FinishCommand();
}

void AnalysisWindow::PlottingOptionClicked() {
  if (!settings_ready_ || !session_.Loaded) return;
  // The display after weight correction needs a finished correction of
  // this analysis; until then its corrected weights are all 0.
  DrawPictures(automatic_wc_->isChecked() && wc_.Phase == WcPhase::Finished);
}

// Saves the report on request, stamped with the current time.
void AnalysisWindow::SaveMemo() { SaveReportNow(); }

void AnalysisWindow::ShowAnalysis(bool statistics) {
  SyncControls();
  ShowMemo();
  const AnalysisState& state = *session_.State;
  if (statistics) {
    // The statistics charts are rebuilt only when asked, as after a load or a new minimum density.
    ReplaceChart(*chart12_, MakeChi2Chart(state));
    ReplaceChart(*chart13_, MakeRunsChart(state));
  }
  ReplaceChart(*chart8_, MakeDensityChart(state));
  DrawPictures(false);
}

// Copies the settings into the controls without their handlers taking effect: settings_ready_ is
// cleared and then restored to its earlier value, and trackbar7_ emits no signals at all.
void AnalysisWindow::SyncControls() {
  const AnalysisSettings& s = session_.State->Settings;
  const bool ready = settings_ready_;
  settings_ready_ = false;
  sn_label_->setText(QString::number(s.SignalToNoise));
  trackbar6_->setValue(s.FactorPosition);
  factor_label_->setText(QString::fromStdString(FactorLabel(s)));
  {
    const QSignalBlocker block(trackbar7_);
    trackbar7_->setValue(s.LevelPosition);
  }
  level_label_->setText(QString::fromStdString(DensityLevelLabel(s)));
  dens_min_->setText(QString::fromStdString(s.MinDensityText));
  for (int i = 0; i < 5; ++i) sigma_bars_[i]->setValue(s.SigmaPositions[i]);
  const AnalysisState& state = *session_.State;
  debug_texts_[0]->setText(QString::fromStdString(state.Chi2MinText));
  debug_texts_[1]->setText(QString::fromStdString(state.Chi2SigmaText));
  debug_texts_[2]->setText(QString::fromStdString(state.DensMaxText));
  debug_texts_[3]->setText(Latin1(state.ThresholdText));
  settings_ready_ = ready;
}

void AnalysisWindow::ShowMemo() {
  QString text;
  for (const std::string& line : session_.Memo) {
    // Lines are joined by newlines, with none after the last.
    if (!text.isEmpty()) text += '\n';
    text += Latin1(line);
  }
  memo_->setPlainText(text);
  // Scrolled to the end, so the newest lines show.
  memo_->moveCursor(QTextCursor::End);
}

void AnalysisWindow::DrawPictures(bool after_wc) {
  const AnalysisState& state = *session_.State;
  status0_->setText("VELTA results presenting...");
  BuildZoomCharts(pictures_, state);
  status0_->setText("VELTA ploting...");
  BuildPictures(pictures_, state, PlottingOption(), after_wc);
  // Chart slots are 1-based up to kMaxCharts; slots past ChartCount are cleared and their zoom
  // views detached, so no view keeps an old chart.
  for (int k = 1; k <= kMaxCharts; ++k) {
    if (k <= pictures_.ChartCount) {
      images_[k]->setPixmap(QPixmap::fromImage(RenderPicture(pictures_.Charts[k])));
      zoom_[k]->SetChart(&pictures_.Charts[k]);
    } else {
      images_[k]->clear();
      zoom_[k]->SetChart(nullptr);
    }
  }
  // Class 3 pictures show the phi-prot page and zoom views 4 and 5, and any other class hides
  // them.
  const bool mes = pictures_.Class == 3;
  page_control2_->setTabVisible(kPagePhiProt, mes);
  page_control2_->setTabVisible(kPageZoomPhiProt, mes && kShowHiddenPages);
  zoom_[4]->setVisible(mes);
  zoom_[5]->setVisible(mes);
  try {
    // A failed file write is reported, but the drawing stays and the status still says it was
    // built.
    WritePictureFiles(pictures_, session_.Names.Caption, false);
  } catch (const std::exception& e) {
    Error(e.what());
  }
  status0_->setText("*** VELTA has been just built ***");
}

void AnalysisWindow::FinishCommand() {
  // Both routes end in saving the report: here at once, or later through StartCorrection or
  // PollCorrection.
  if (automatic_wc_->isChecked())
    StartCorrection();
  else
    SaveReportNow();
}

std::string AnalysisWindow::ProjectFolder() const { return session_.Batch->ProjectDir; }

void AnalysisWindow::StartCorrection() {
  const ReferenceInfo& reference = session_.Reference;
  std::string engine;
  // An engine is looked up only with a reference, a spectrum and at least one chosen entry;
  // otherwise an empty engine path is passed on.
  if (reference.ReferenceFound && reference.SpectrumFound && session_.State->Plot.ChosenCount > 0) {
    // The search uses the remembered engine path, the program folder and PATH.
    engine = FindEngine(engine_path_, "", program_dir_, Env("PATH"));
    if (engine.empty()) {
      const QString folder =
          engine_path_.empty() ? QString::fromStdString(ProjectFolder()) : QFileInfo(QString::fromStdString(engine_path_)).path();
      const QString chosen =
          seams_.OpenFileName(this, "korvelBBW", folder, QString("korvelBBW (%1*);;All files (*)").arg(kEngineFileName));
      if (!chosen.isEmpty()) {
        engine = chosen.toStdString();
        // A chosen engine is remembered and written with the settings on close.
        engine_path_ = engine;
      }
    }
  }
  Notes notes;
  bool started = false;
  try {
    // An exception leaves started false, so the report is still saved below.
    started = StartWeightCorrection(session_, wc_, engine, notes);
  } catch (const std::exception& e) {
    ShowMemo();
    Error(e.what());
  }
  for (const std::string& note : notes)
    seams_.Message(this, note == kEngineNotFound ? "korvelBBW" : "Note", Latin1(note));
  ShowMemo();
  if (started) {
    // From here, PollCorrection finishes the command.
    timer_->start();
  } else {
    // Without a correction the report is saved now, so that the analysis
    // is not lost.
    SaveReportNow();
  }
}

void AnalysisWindow::PollCorrection() {
  // The timer interval is passed to the poll; ElapsedMs / 1000 is integer division, so 7500 ms
  // shows as 7 s.
  const WcPhase phase = PollWeightCorrection(session_, wc_, timer_->interval());
  if (phase == WcPhase::Waiting) {
    status0_->setText(QString("Weight correction has started with korvelBBW... (%1 s)").arg(wc_.ElapsedMs / 1000));
    return;
  }
  // Any phase but Waiting ends the polling: success redraws with corrected weights, and anything
  // else shows wc_.Failure.
  timer_->stop();
  if (phase == WcPhase::Finished) {
    DrawPictures(true);
    status0_->setText(QString("*** Weights has been corrected (%1) sec ***").arg(wc_.ElapsedMs / 1000));
  } else {
    ShowMemo();
    seams_.Message(this, "korvelBBW", Latin1(wc_.Failure));
  }
  ShowMemo();
  // The report is saved whether the correction finished or failed.
  SaveReportNow();
}

void AnalysisWindow::ForgetCorrection() {
  // A new analysis replaces the groups that a correction adds its weights
  // to: a waiting correction of the old one is stopped, and a finished one
  // no longer gives the display after weight correction.
  if (wc_.Phase == WcPhase::Waiting) {
    timer_->stop();
    if (wc_.Engine) wc_.Engine->Stop();
  }
  // Idle in every case, so PlottingOptionClicked no longer draws the corrected weights.
  wc_.Phase = WcPhase::Idle;
}

void AnalysisWindow::SaveReportNow() {
  const QDateTime now = QDateTime::currentDateTime();
  const std::string stamp =
      (QLocale::system().toString(now.date(), QLocale::ShortFormat) + " " + now.time().toString("HH:mm:ss")).toStdString();
  try {
    const std::string path = SaveReport(session_, stamp);
    status1_->setText(QString::fromStdString("*** VELTA Analysis was saved to " + path + " ***"));
  } catch (const std::exception& e) {
    Error(e.what());
  }
  // The memo is refreshed even after a failed save.
  ShowMemo();
}

void AnalysisWindow::SavePictureBitmap(int k) {
  // Slots past ChartCount hold no picture and are ignored.
  if (k > pictures_.ChartCount) return;
  try {
    SaveImageFile(images_[k]->pixmap().toImage(),
                  QString::fromStdString(PictureBitmapName(session_.Names.Caption, k)));
  } catch (const std::exception& e) {
    Error(e.what());
  }
}

// Both a bitmap and an SVG titled with the window caption go to the clipboard; slots past
// ChartCount are ignored.
void AnalysisWindow::CopyPicture(int k) {
  if (k <= pictures_.ChartCount)
    CopyPictureToClipboard(images_[k]->pixmap().toImage(), PictureSvg(pictures_.Charts[k], windowTitle()));
}

void AnalysisWindow::SaveChart(QChartView* view, const std::string& suffix, bool svg) {
  // The runs chart is only exported for a sorted batch, as its file.
  if (view == chart13_ && !session_.Batch->Sorted) return;
  try {
    // The file name is the output base, the suffix, then .svg or .bmp.
    const std::string path = OutputBase(session_) + suffix + (svg ? ".svg" : ".bmp");
    if (svg)
      WriteChartSvg(*view, QString::fromStdString(path));
    else
      SaveImageFile(RenderChart(*view), QString::fromStdString(path));
  } catch (const std::exception& e) {
    Error(e.what());
  }
}

void AnalysisWindow::CopyChart(QChartView* view) { CopyPictureToClipboard(RenderChart(*view), ChartSvg(*view)); }

void AnalysisWindow::ShowNotes(const Notes& notes) {
  for (const std::string& note : notes) seams_.Message(this, "Note", Latin1(note));
}

void AnalysisWindow::Error(const std::string& what) { seams_.Message(this, "veltamaker", Latin1(what)); }

// Returns the index of the first checked plotting button, or kPlotSplittings when none of the
// three is checked.
int AnalysisWindow::PlottingOption() const {
  for (int i = 0; i < 3; ++i)
    if (plotting_[i]->isChecked()) return i;
  return kPlotSplittings;
}

}  // namespace velta::app
