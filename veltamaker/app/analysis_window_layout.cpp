// The controls of TFormVELTA and their connections to the commands.
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analysis/analysis_settings.h"
#include "analysis_window.h"
#include "bubble_chart_view.h"
#include "common/text_file.h"
#include "statistics/statistics.h"
#include "statistics_charts.h"

namespace velta::app {
namespace {

// The right-hand column has this fixed width. The three charts, the VELTA Options group and the
// Automatic WC box all share it.
constexpr int kRightColumnWidth = 207;

// Captions get no objectName, so tests can only reach the named controls.
QLabel* Caption(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

// Named returns the same pointer with its own type, so a widget can be built, named and stored in
// a member in one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

// PageControl1 (tool panel and memo) sits above PageControl2 (pictures) in a left column that
// takes the spare width. The right column keeps its fixed width.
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
  // A fixed-pitch font with the TypeWriter hint keeps the report's columns aligned even when
  // Courier New is absent. NoWrap keeps each report line on one row.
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
  // Stretch 1 gives the memo page the spare height, while PageControl2 stays as tall as its
  // fixed-size pictures.
  left->addWidget(page_control1_, 1);

  // page_control2_ must be set before BuildPicturePages, which adds its tabs to it.
  page_control2_ = Named(new QTabWidget(central), "PageControl2");
  BuildPicturePages();
  left->addWidget(page_control2_);
  row->addLayout(left, 1);
  row->addWidget(BuildRightColumn());
  setCentralWidget(central);

  // statusBar() creates the bar on first use; here it is renamed, and its two panels are added.
  auto* bar = Named(statusBar(), "StatusBar1");
  status0_ = Named(new QLabel(" Status of the program running"), "StatusPanel0");
  status0_->setFixedWidth(400);
  status1_ = Named(new QLabel, "StatusPanel1");
  status1_->setMinimumWidth(50);
  bar->addWidget(status0_);
  // Stretch 1 lets StatusPanel1 take the bar's remaining width, while StatusPanel0 stays at 400
  // px.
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
  // TrackBar6 runs from 0 to 20 and starts at 10. Its value is set before the connection below, so
  // building the panel runs no handler.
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
  // TrackBar7 is the density level in percent, moving in steps of 5. Its start value of 90 matches
  // the "90 %" already on LDensityLevel.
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
    // Until settings_ready_ is set, moving this slider changes neither the state nor the Multi
    // label.
    if (!settings_ready_) return;
    UpdateSigmaFactor(*session_.State, position);
    factor_label_->setText(QString::fromStdString(FactorLabel(session_.State->Settings)));
  });
  // This handler has no settings_ready_ guard, so every position is passed to the state at once.
  // Position 45 sets the level and shows "45 %".
  connect(trackbar7_, &QSlider::valueChanged, this, [this](int position) {
    SetDensityLevelPosition(*session_.State, position);
    level_label_->setText(QString::number(position) + " %");
  });
  // Dens Min is applied only when Return is pressed, not on each keystroke.
  connect(dens_min_, &QLineEdit::returnPressed, this, [this] { EnterDensMin(); });
  connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
  connect(load, &QPushButton::clicked, this, [this] { Load(QString()); });
  connect(save, &QPushButton::clicked, this, [this] { SaveMemo(); });
  return panel;
}

// The three statistics charts share the column height equally, with a minimum of 150 px each. The
// plotting options and the Automatic WC box sit below them.
QWidget* AnalysisWindow::BuildRightColumn() {
  auto* panel = Named(new QWidget, "Panel1");
  panel->setFixedWidth(kRightColumnWidth);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  // The chart is built from session_.State at construction time, so State must already exist. Each
  // view starts with that state's chart.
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

  // Each context menu holds Save to BMP, Save to SVG, Copy to Clipboard and one chart-specific
  // save action. Only Chart12 and Chart13 get a menu.
  const auto chart_menu = [this](QChartView* view, const char* name, const std::string& suffix,
                                 const char* save_text, std::function<void()> save_file) {
    auto* menu = Named(new QMenu(this), name);
    // Capturing by value copies the suffix string into the lambda. This is needed because the
    // suffix parameter refers to a temporary that ends when chart_menu returns.
    connect(menu->addAction("Save to BMP"), &QAction::triggered, this, [=, this] { SaveChart(view, suffix, false); });
    connect(menu->addAction("Save to SVG"), &QAction::triggered, this, [=, this] { SaveChart(view, suffix, true); });
    connect(menu->addAction("Copy to Clipboard"), &QAction::triggered, this, [=, this] { CopyChart(view); });
    connect(menu->addAction(save_text), &QAction::triggered, this, save_file);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click position is in view coordinates, and mapToGlobal turns it into the screen position
    // popup expects.
    connect(view, &QWidget::customContextMenuRequested, this,
            [=](const QPoint& at) { menu->popup(view->mapToGlobal(at)); });
  };
  chart_menu(chart12_, "PopupMenuChi2", "_chi", "Save Chi2 Distribution", [this] {
    try {
      // WriteFileAtomically can throw. The catch turns a failed write into an Error message
      // instead of letting the exception leave a Qt slot.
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
  // Button ids equal the array index 0..2, so the clicked id is the plotting option itself.
  auto* group = new QButtonGroup(options);
  const char* texts[3] = {"None", "Plotting averages", "Plotting splittings"};
  for (int i = 0; i < 3; ++i) {
    plotting_[i] = new QRadioButton(texts[i], options);
    plotting_[i]->setObjectName(QString("RGPlottingAvgItem%1").arg(i));
    group->addButton(plotting_[i], i);
    options_layout->addWidget(plotting_[i]);
  }
  // Splittings is checked at start. idClicked fires only on user clicks, so this does not call
  // PlottingOptionClicked.
  plotting_[kPlotSplittings]->setChecked(true);
  connect(group, &QButtonGroup::idClicked, this, [this](int) { PlottingOptionClicked(); });
  column->addWidget(options);
  automatic_wc_ = Named(new QCheckBox("Automatic WC", panel), "CBAutomaticWC");
  automatic_wc_->setChecked(true);
  column->addWidget(automatic_wc_);
  return panel;
}

void AnalysisWindow::BuildPicturePages() {
  // Each ImVelta label is a white square of kPictureSize. Index 0 is a hidden work image with no
  // menu; indices 1 to 5 get a Save/Copy menu.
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
  // Zoom pages fill zoom_[1..5] with bubble charts, named through the table, whose entry 0 is
  // never used. Picture pages fill images_ instead; zoom_[0] stays null.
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
    // The trailing stretch keeps the fixed-size pictures packed to the left.
    layout->addStretch(1);
    page_control2_->addTab(page, title);
    return page;
  };
  page_with("TabSheetTauWPa", "VELTA: tau W Pa", {1, 2, 3}, false);
  QWidget* phi = page_with("TabSheetPhiProt", "VELTA: Phi Prot", {4, 5}, false);
  // ImVelta0 is added after the stretch and stays hidden, so it takes no visible room.
  phi->layout()->addWidget(picture(0, phi));
  page_with("TabSheetZoomTauWPa", "Zoom: tau W Pa", {1, 2, 3}, true);
  QWidget* zoom_phi = page_with("TabSheetZoomPhiProt", "Zoom: Phi Prot", {4, 5}, true);
  auto* image3 = Named(new QLabel(zoom_phi), "Image3");
  image3->setFixedSize(29, 24);
  image3->hide();
  // The Debug tab comes last and gets index 4, which equals kPageDebug. Tabs 0 to 3 follow the
  // order of the page_with calls, matching the other kPage constants.
  page_control2_->addTab(BuildDebugPage(), "Debug");
  // Only the Phi Prot tab is hidden here. The two zoom tabs and Debug are left visible by this
  // function.
  page_control2_->setTabVisible(kPagePhiProt, false);
}

// The five sigma sliders start from Settings.SigmaPositions, and each one updates only its own
// label. The other controls here are read-only or disabled, and the four LE fields are read-only.
QWidget* AnalysisWindow::BuildDebugPage() {
  auto* page = Named(new QWidget, "TabSheetDebug");
  auto* layout = new QHBoxLayout(page);
  auto* sliders = new QVBoxLayout;
  for (int i = 0; i < 5; ++i) {
    auto* line = new QHBoxLayout;
    sigma_bars_[i] = new QSlider(Qt::Horizontal, page);
    sigma_bars_[i]->setObjectName(QString("TrackBar%1").arg(i + 1));
    sigma_bars_[i]->setRange(0, 20);
    sigma_bars_[i]->setValue(session_.State->Settings.SigmaPositions[i]);
    // The slider got its value before its handler was connected, so the first label text is
    // computed here.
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
  // debug_texts_ follows the order of names: LEhi2Min, LEhi2Sigma, LEDensMax, then LEthrDens.
  for (int i = 0; i < 4; ++i) {
    debug_texts_[i] = Named(new QLineEdit(page), names[i]);
    debug_texts_[i]->setReadOnly(true);
    texts->addWidget(Caption(names[i], page));
    texts->addWidget(debug_texts_[i]);
  }
  layout->addLayout(texts);
  return page;
}

}  // namespace velta::app
