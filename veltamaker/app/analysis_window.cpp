#include "analysis_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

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

constexpr int kRightColumnWidth = 207;
constexpr int kPageZoomTauWPa = 2;
constexpr int kPageZoomPhiProt = 3;
constexpr int kPageDebug = 4;
constexpr int kPagePhiProt = 1;
// The zoom pages and the Debug page are for the program's developer.
constexpr bool kShowHiddenPages = false;

QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

QLabel* Caption(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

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
  wc_.Engine = &engine_;
  session_.Status = [this](const std::string& text) { status0_->setText(Latin1(text)); };
  BuildLayout();
  timer_ = Named(new QTimer(this), "Timer1");
  timer_->setInterval(kWcPollIntervalMs);
  connect(timer_, &QTimer::timeout, this, [this] { PollCorrection(); });
  ReadSettings();
}

AnalysisWindow::~AnalysisWindow() = default;

void AnalysisWindow::BuildLayout() {
  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(2);
  auto* left = new QVBoxLayout;
  left->setSpacing(2);

  page_control1_ = Named(new QTabWidget(central), "PageControl1");
  auto* velta_page = Named(new QWidget, "TabSheetVELTA");
  auto* velta_layout = new QVBoxLayout(velta_page);
  velta_layout->setContentsMargins(2, 2, 2, 2);
  velta_layout->addWidget(BuildToolPanel());
  memo_ = Named(new QPlainTextEdit(velta_page), "Memo1");
  QFont courier("Courier New");
  courier.setStyleHint(QFont::TypeWriter);
  courier.setPointSize(9);
  memo_->setFont(courier);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setPlainText("Analysis Output");
  velta_layout->addWidget(memo_);
  page_control1_->addTab(velta_page, "VELTA");
  left->addWidget(page_control1_, 1);

  page_control2_ = Named(new QTabWidget(central), "PageControl2");
  BuildPicturePages();
  left->addWidget(page_control2_);
  row->addLayout(left, 1);
  row->addWidget(BuildRightColumn());
  setCentralWidget(central);

  auto* bar = Named(statusBar(), "StatusBar1");
  status0_ = Named(new QLabel(" Status of the program running"), "StatusPanel0");
  status0_->setFixedWidth(400);
  status1_ = Named(new QLabel, "StatusPanel1");
  status1_->setMinimumWidth(50);
  bar->addWidget(status0_);
  bar->addWidget(status1_, 1);
}

QWidget* AnalysisWindow::BuildToolPanel() {
  auto* panel = Named(new QWidget, "PanelTools");
  auto* grid = new QVBoxLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* settings = new QHBoxLayout;
  settings->addWidget(Caption("S/N:", panel));
  sn_label_ = Named(new QLabel("0", panel), "LSignalToNoice");
  sn_label_->setMinimumWidth(30);
  settings->addWidget(sn_label_);
  settings->addSpacing(8);
  settings->addWidget(Caption("Multi:", panel));
  factor_label_ = Named(new QLabel("1", panel), "LMultiplicationFactor");
  factor_label_->setMinimumWidth(24);
  settings->addWidget(factor_label_);
  trackbar6_ = Named(new QSlider(Qt::Horizontal, panel), "TrackBar6");
  trackbar6_->setRange(0, 20);
  trackbar6_->setValue(10);
  trackbar6_->setFixedWidth(120);
  settings->addWidget(trackbar6_);
  settings->addSpacing(8);
  settings->addWidget(Caption("Density Level:", panel));
  level_label_ = Named(new QLabel("90 %", panel), "LDensityLevel");
  level_label_->setMinimumWidth(36);
  settings->addWidget(level_label_);
  trackbar7_ = Named(new QSlider(Qt::Horizontal, panel), "TrackBar7");
  trackbar7_->setRange(0, 100);
  trackbar7_->setTickPosition(QSlider::TicksBelow);
  trackbar7_->setTickInterval(5);
  trackbar7_->setPageStep(5);
  trackbar7_->setValue(90);
  trackbar7_->setFixedWidth(160);
  settings->addWidget(trackbar7_);
  settings->addStretch(1);
  grid->addLayout(settings);

  auto* commands = new QHBoxLayout;
  commands->addWidget(Caption("Dens Min", panel));
  dens_min_ = Named(new QLineEdit("6", panel), "LabeledEdit1");
  dens_min_->setFixedWidth(60);
  commands->addWidget(dens_min_);
  commands->addSpacing(8);
  auto* refresh = Named(new QPushButton("Refresh", panel), "ButtonRefresh");
  auto* load = Named(new QPushButton("Load HEO solutions", panel), "BitBtn1");
  auto* save = Named(new QPushButton("Save Memo to file", panel), "BitBtn3");
  commands->addWidget(refresh);
  commands->addWidget(load);
  commands->addWidget(save);
  commands->addStretch(1);
  grid->addLayout(commands);

  connect(trackbar6_, &QSlider::valueChanged, this, [this](int position) {
    if (!settings_ready_) return;
    UpdateSigmaFactor(*session_.State, position);
    factor_label_->setText(QString::fromStdString(FactorLabel(session_.State->Settings)));
  });
  connect(trackbar7_, &QSlider::valueChanged, this, [this](int position) {
    SetDensityLevelPosition(*session_.State, position);
    level_label_->setText(QString::number(position) + " %");
  });
  connect(dens_min_, &QLineEdit::returnPressed, this, [this] { EnterDensMin(); });
  connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
  connect(load, &QPushButton::clicked, this, [this] { Load(QString()); });
  connect(save, &QPushButton::clicked, this, [this] { SaveMemo(); });
  return panel;
}

QWidget* AnalysisWindow::BuildRightColumn() {
  auto* panel = Named(new QWidget, "Panel1");
  panel->setFixedWidth(kRightColumnWidth);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  const auto chart_view = [&](const char* name, QChart* (*make)(const AnalysisState&)) {
    auto* view = Named(new QChartView(panel), name);
    view->setRenderHint(QPainter::Antialiasing);
    ReplaceChart(*view, make(*session_.State));
    view->setMinimumHeight(150);
    column->addWidget(view, 1);
    return view;
  };
  chart12_ = chart_view("Chart12", MakeChi2Chart);
  chart8_ = chart_view("Chart8", MakeDensityChart);
  chart13_ = chart_view("Chart13", MakeRunsChart);

  const auto chart_menu = [this](QChartView* view, const char* name, const std::string& suffix,
                                 const char* save_text, std::function<void()> save_file) {
    auto* menu = Named(new QMenu(this), name);
    connect(menu->addAction("Save to BMP"), &QAction::triggered, this, [=, this] { SaveChart(view, suffix, false); });
    connect(menu->addAction("Save to SVG"), &QAction::triggered, this, [=, this] { SaveChart(view, suffix, true); });
    connect(menu->addAction("Copy to Clipboard"), &QAction::triggered, this, [=, this] { CopyChart(view); });
    connect(menu->addAction(save_text), &QAction::triggered, this, save_file);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [=](const QPoint& at) { menu->popup(view->mapToGlobal(at)); });
  };
  chart_menu(chart12_, "PopupMenuChi2", "_chi", "Save Chi2 Distribution", [this] {
    try {
      common::WriteFileAtomically(OutputBase(session_) + "_chi.txt", Chi2FileText(*session_.State));
    } catch (const std::exception& e) {
      Error(e.what());
    }
  });
  chart_menu(chart13_, "PopupMenuRuns", "_runs", "Save Runs Contributions", [this] {
    try {
      common::WriteFileAtomically(OutputBase(session_) + "_runs.txt", RunsFileText(*session_.State));
    } catch (const std::exception& e) {
      Error(e.what());
    }
  });

  auto* options = Named(new QGroupBox("VELTA Options", panel), "RGPlottingAvg");
  auto* options_layout = new QVBoxLayout(options);
  options_layout->setContentsMargins(6, 2, 6, 2);
  auto* group = new QButtonGroup(options);
  const char* texts[3] = {"None", "Plotting avgerages", "Plotting splittings"};
  for (int i = 0; i < 3; ++i) {
    plotting_[i] = new QRadioButton(texts[i], options);
    plotting_[i]->setObjectName(QString("RGPlottingAvgItem%1").arg(i));
    group->addButton(plotting_[i], i);
    options_layout->addWidget(plotting_[i]);
  }
  plotting_[kPlotSplittings]->setChecked(true);
  connect(group, &QButtonGroup::idClicked, this, [this](int) { PlottingOptionClicked(); });
  column->addWidget(options);
  automatic_wc_ = Named(new QCheckBox("Automatic WC", panel), "CBAutomaticWC");
  automatic_wc_->setChecked(true);
  column->addWidget(automatic_wc_);
  return panel;
}

void AnalysisWindow::BuildPicturePages() {
  const auto picture = [this](int k, QWidget* page) {
    auto* image = new QLabel(page);
    image->setObjectName(QString("ImVelta%1").arg(k));
    image->setFixedSize(kPictureSize, kPictureSize);
    image->setStyleSheet("background: white");
    images_[k] = image;
    if (k == 0) {
      image->hide();  // the work image
      return image;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QString("PopMenImG%1").arg(k));
    connect(menu->addAction("Save To BMP"), &QAction::triggered, this, [this, k] { SavePictureBitmap(k); });
    connect(menu->addAction("Copy to Clipboard"), &QAction::triggered, this, [this, k] { CopyPicture(k); });
    image->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(image, &QWidget::customContextMenuRequested, this,
            [menu, image](const QPoint& at) { menu->popup(image->mapToGlobal(at)); });
    return image;
  };
  const auto page_with = [&](const char* name, const QString& title, std::initializer_list<int> ks, bool zoom) {
    auto* page = Named(new QWidget, name);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int k : ks) {
      if (zoom) {
        zoom_[k] = new BubbleChartView(page);
        static const char* kZoomNames[6] = {"", "Chart1", "Chart2", "Chart3", "Chart10", "Chart11"};
        zoom_[k]->setObjectName(kZoomNames[k]);
        layout->addWidget(zoom_[k]);
      } else {
        layout->addWidget(picture(k, page));
      }
    }
    layout->addStretch(1);
    page_control2_->addTab(page, title);
    return page;
  };
  page_with("TabSheetTauWPa", "VELTA: tau W Pa", {1, 2, 3}, false);
  QWidget* phi = page_with("TabSheetPhiProt", "VELTA: Phi Prot", {4, 5}, false);
  phi->layout()->addWidget(picture(0, phi));
  page_with("TabSheetZoomTauWPa", "Zoom: tau W Pa", {1, 2, 3}, true);
  QWidget* zoom_phi = page_with("TabSheetZoomPhiProt", "Zoom: Phi Prot", {4, 5}, true);
  auto* image3 = Named(new QLabel(zoom_phi), "Image3");
  image3->setFixedSize(29, 24);
  image3->hide();
  page_control2_->addTab(BuildDebugPage(), "Debug");
  page_control2_->setTabVisible(kPagePhiProt, false);
}

QWidget* AnalysisWindow::BuildDebugPage() {
  auto* page = Named(new QWidget, "TabSheetDebug");
  auto* layout = new QHBoxLayout(page);
  auto* sliders = new QVBoxLayout;
  for (int i = 0; i < 5; ++i) {
    auto* line = new QHBoxLayout;
    sigma_bars_[i] = new QSlider(Qt::Horizontal, page);
    sigma_bars_[i]->setObjectName(QString("TrackBar%1").arg(i + 1));
    sigma_bars_[i]->setRange(0, 20);
    sigma_bars_[i]->setValue(session_.State->Settings.SigmaPositions[static_cast<std::size_t>(i)]);
    sigma_labels_[i] = new QLabel(QString::fromStdString(SigmaLabel(sigma_bars_[i]->value())), page);
    sigma_labels_[i]->setObjectName(QString("LSigma%1").arg(i + 1));
    connect(sigma_bars_[i], &QSlider::valueChanged, this,
            [this, i](int p) { sigma_labels_[i]->setText(QString::fromStdString(SigmaLabel(p))); });
    line->addWidget(sigma_bars_[i]);
    line->addWidget(sigma_labels_[i]);
    sliders->addLayout(line);
  }
  layout->addLayout(sliders);
  auto* fixed = new QVBoxLayout;
  auto* colours = Named(new QGroupBox("Colors Type", page), "RGColorType");
  auto* colours_layout = new QVBoxLayout(colours);
  auto* bright = new QRadioButton("Bright RGB", colours);
  bright->setChecked(true);
  colours_layout->addWidget(bright);
  fixed->addWidget(colours);
  fixed->addWidget(Caption("Bubble R ratio", page));
  auto* ratio = Named(new QLineEdit("7", page), "LEBubbleR");
  ratio->setReadOnly(true);
  fixed->addWidget(ratio);
  const auto check = [&](const char* name, const char* text, bool on) {
    auto* box = Named(new QCheckBox(text, page), name);
    box->setChecked(on);
    box->setEnabled(false);
    fixed->addWidget(box);
  };
  check("CBsaveWMF", "Save SVG", true);
  check("CBredBorder", "Red Border Check", false);
  check("CBRefreshVisible", "Refresh visible", true);
  check("CBAutomaticaLog", "Save log automatically", true);
  layout->addLayout(fixed);
  auto* texts = new QVBoxLayout;
  const char* names[4] = {"LEhi2Min", "LEhi2Sigma", "LEDensMax", "LEthrDens"};
  for (int i = 0; i < 4; ++i) {
    debug_texts_[i] = Named(new QLineEdit(page), names[i]);
    debug_texts_[i]->setReadOnly(true);
    texts->addWidget(Caption(names[i], page));
    texts->addWidget(debug_texts_[i]);
  }
  layout->addLayout(texts);
  return page;
}

void AnalysisWindow::ReadSettings() {
  settings_ready_ = false;
  try {
    if (const std::optional<VeltaMakerIni> ini = ReadVeltaIniFile(ini_path_)) {
      const QRect g = geometry();
      move(ini->Left.value_or(g.x()), ini->Top.value_or(g.y()));
      resize(ini->Width.value_or(width()), ini->Height.value_or(height()));
      for (int i = 0; i < 5; ++i)
        if (const auto fraction = ini->TrackBars[static_cast<std::size_t>(i)])
          sigma_bars_[i]->setValue(static_cast<int>(std::lround(*fraction * 200)));
      if (ini->PlotsPageIndex && *ini->PlotsPageIndex >= 0 && *ini->PlotsPageIndex < page_control2_->count())
        page_control2_->setCurrentIndex(*ini->PlotsPageIndex);
      if (ini->AutomaticWc) automatic_wc_->setChecked(*ini->AutomaticWc);
      if (ini->PlottingAvg && *ini->PlottingAvg >= 0 && *ini->PlottingAvg <= 2)
        plotting_[*ini->PlottingAvg]->setChecked(true);
      if (ini->DefaultPath) default_path_ = *ini->DefaultPath;
      if (ini->EnginePath) engine_path_ = *ini->EnginePath;
    }
  } catch (const std::exception& e) {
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
  for (int i = 0; i < 5; ++i) values.SigmaPositions[static_cast<std::size_t>(i)] = sigma_bars_[i]->value();
  values.PlotsPageIndex = page_control2_->currentIndex();
  values.AutomaticWc = automatic_wc_->isChecked();
  values.PlottingAvg = PlottingOption();
  values.DefaultWorkingPath = session_.Batch->ProjectDir;
  values.EnginePath = engine_path_;
  WriteWindowSettings(ini_path_, values);
}

void AnalysisWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (hidden_pages_done_ || kShowHiddenPages) return;
  hidden_pages_done_ = true;
  for (int page : {kPageZoomTauWPa, kPageZoomPhiProt, kPageDebug}) page_control2_->setTabVisible(page, false);
  if (!page_control2_->isTabVisible(page_control2_->currentIndex())) page_control2_->setCurrentIndex(0);
}

void AnalysisWindow::closeEvent(QCloseEvent* event) {
  DropWaitingCorrection();
  try {
    WriteSettings();
  } catch (const std::exception& e) {
    Error(e.what());
  }
  event->accept();
}

void AnalysisWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void AnalysisWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Several files dropped: the first one is loaded.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  const QString path = urls.first().toLocalFile();
  QTimer::singleShot(0, this, [this, path] { Load(path); });
}

void AnalysisWindow::Load(const QString& given) {
  QString path = given;
  if (path.isEmpty()) {
    path = seams_.OpenFileName(this, "Load HEO solutions", QString::fromStdString(default_path_),
                               "HEO population files (*.pop);;All files (*)");
    if (path.isEmpty()) return;
  }
  DropWaitingCorrection();
  Notes notes;
  try {
    LoadAndAnalyse(session_, path.toStdString(), ReadVeltaIniFile(ini_path_), notes);
  } catch (const std::exception& e) {
    ShowNotes(notes);
    Error(e.what());
    return;
  }
  setWindowTitle(Latin1(session_.Names.Caption));
  // The notes come over the drawn analysis, which they qualify.
  ShowAnalysis(true);
  ShowNotes(notes);
  FinishCommand();
}

void AnalysisWindow::Refresh() {
  if (!session_.Loaded) return;
  DropWaitingCorrection();
  try {
    RefreshAnalysis(session_);
  } catch (const std::exception& e) {
    Error(e.what());
    return;
  }
  ShowAnalysis(false);
  FinishCommand();
}

void AnalysisWindow::EnterDensMin() {
  if (!session_.Loaded) return;
  DropWaitingCorrection();
  try {
    velta::EnterDensMin(session_, dens_min_->text().toStdString());
  } catch (const std::exception& e) {
    Error(e.what());
    return;
  }
  ShowAnalysis(true);
  FinishCommand();
}

void AnalysisWindow::PlottingOptionClicked() {
  if (!settings_ready_ || !session_.Loaded) return;
  // The display after weight correction needs a finished correction of
  // this analysis; until then its corrected weights are all 0.
  DrawPictures(automatic_wc_->isChecked() && wc_.Phase == WcPhase::Finished);
}

void AnalysisWindow::SaveMemo() { SaveReportNow(); }

void AnalysisWindow::ShowAnalysis(bool statistics) {
  SyncControls();
  ShowMemo();
  const AnalysisState& state = *session_.State;
  if (statistics) {
    ReplaceChart(*chart12_, MakeChi2Chart(state));
    ReplaceChart(*chart13_, MakeRunsChart(state));
  }
  ReplaceChart(*chart8_, MakeDensityChart(state));
  DrawPictures(false);
}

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
  for (int i = 0; i < 5; ++i) sigma_bars_[i]->setValue(s.SigmaPositions[static_cast<std::size_t>(i)]);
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
    if (!text.isEmpty()) text += '\n';
    text += Latin1(line);
  }
  memo_->setPlainText(text);
  memo_->moveCursor(QTextCursor::End);
}

void AnalysisWindow::DrawPictures(bool after_wc) {
  const AnalysisState& state = *session_.State;
  status0_->setText("VELTA results presenting...");
  BuildZoomCharts(pictures_, state);
  status0_->setText("VELTA ploting...");
  BuildPictures(pictures_, state, PlottingOption(), after_wc);
  for (int k = 1; k <= kMaxCharts; ++k) {
    if (k <= pictures_.ChartCount) {
      images_[k]->setPixmap(QPixmap::fromImage(RenderPicture(pictures_.Charts[k])));
      zoom_[k]->SetChart(&pictures_.Charts[k]);
    } else {
      images_[k]->clear();
      zoom_[k]->SetChart(nullptr);
    }
  }
  const bool mes = pictures_.Class == 3;
  page_control2_->setTabVisible(kPagePhiProt, mes);
  page_control2_->setTabVisible(kPageZoomPhiProt, mes && kShowHiddenPages);
  zoom_[4]->setVisible(mes);
  zoom_[5]->setVisible(mes);
  try {
    WritePictureFiles(pictures_, session_.Names.Caption, false);
  } catch (const std::exception& e) {
    Error(e.what());
  }
  status0_->setText("*** VELTA has been just built ***");
}

void AnalysisWindow::FinishCommand() {
  if (automatic_wc_->isChecked())
    StartCorrection();
  else
    SaveReportNow();
}

std::string AnalysisWindow::ProjectFolder() const { return session_.Batch->ProjectDir; }

void AnalysisWindow::StartCorrection() {
  const ReferenceInfo& reference = session_.Reference;
  std::string engine;
  if (reference.ReferenceFound && reference.SpectrumFound && session_.State->Plot.ChosenCount > 0) {
    engine = FindEngine(ProjectFolder(), engine_path_, "", program_dir_, Env("PATH"));
    if (engine.empty()) {
      const QString folder =
          engine_path_.empty() ? QString::fromStdString(ProjectFolder()) : QFileInfo(QString::fromStdString(engine_path_)).path();
      const QString chosen =
          seams_.OpenFileName(this, "korvelBBW.exe", folder, QString("korvelBBW (%1*);;All files (*)").arg(kEngineFileName));
      if (!chosen.isEmpty()) {
        engine = chosen.toStdString();
        engine_path_ = engine;
      }
    }
  }
  Notes notes;
  bool started = false;
  try {
    started = StartWeightCorrection(session_, wc_, engine, notes);
  } catch (const std::exception& e) {
    ShowMemo();
    Error(e.what());
  }
  for (const std::string& note : notes)
    seams_.Message(this, note == kEngineNotFound ? "korvelBBW.exe" : "Note", Latin1(note));
  ShowMemo();
  if (started) {
    timer_->start();
  } else {
    // Without a correction the report is saved now, so that the analysis
    // is not lost.
    SaveReportNow();
  }
}

void AnalysisWindow::PollCorrection() {
  const WcPhase phase = PollWeightCorrection(session_, wc_, timer_->interval());
  if (phase == WcPhase::Waiting) {
    status0_->setText(QString("Weight correction has started with korvelBBW... (%1 s)").arg(wc_.ElapsedMs / 1000));
    return;
  }
  timer_->stop();
  if (phase == WcPhase::Finished) {
    DrawPictures(true);
    status0_->setText(QString("*** Weights has been corrected (%1) sec ***").arg(wc_.ElapsedMs / 1000));
  } else {
    ShowMemo();
    seams_.Message(this, "korvelBBW.exe", Latin1(wc_.Failure));
  }
  ShowMemo();
  SaveReportNow();
}

void AnalysisWindow::DropWaitingCorrection() {
  // A new analysis replaces the groups that the running correction would
  // add its weights to, so the correction of the old one is stopped.
  if (wc_.Phase != WcPhase::Waiting) return;
  timer_->stop();
  if (wc_.Engine) wc_.Engine->Stop();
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
  ShowMemo();
}

void AnalysisWindow::SavePictureBitmap(int k) {
  if (k > pictures_.ChartCount) return;
  try {
    SaveImageFile(images_[k]->pixmap().toImage(),
                  QString::fromStdString(PictureBitmapName(session_.Names.Caption, k)));
  } catch (const std::exception& e) {
    Error(e.what());
  }
}

void AnalysisWindow::CopyPicture(int k) {
  if (k <= pictures_.ChartCount) QApplication::clipboard()->setImage(images_[k]->pixmap().toImage());
}

void AnalysisWindow::SaveChart(QChartView* view, const std::string& suffix, bool svg) {
  // The runs chart is only exported for a sorted batch, as its file.
  if (view == chart13_ && !session_.Batch->Sorted) return;
  try {
    const std::string path = OutputBase(session_) + suffix + (svg ? ".svg" : ".bmp");
    if (svg)
      WriteChartSvg(*view, QString::fromStdString(path));
    else
      SaveImageFile(RenderChart(*view), QString::fromStdString(path));
  } catch (const std::exception& e) {
    Error(e.what());
  }
}

void AnalysisWindow::CopyChart(QChartView* view) { QApplication::clipboard()->setImage(RenderChart(*view)); }

void AnalysisWindow::ShowNotes(const Notes& notes) {
  for (const std::string& note : notes) seams_.Message(this, "Note", Latin1(note));
}

void AnalysisWindow::Error(const std::string& what) { seams_.Message(this, "veltamaker", Latin1(what)); }

int AnalysisWindow::PlottingOption() const {
  for (int i = 0; i < 3; ++i)
    if (plotting_[i]->isChecked()) return i;
  return kPlotSplittings;
}

}  // namespace velta::app
