#pragma once
// TFormVELTA, the analysis window: loads a run set (button, dropped file or
// command line), runs the condensation pipeline of the core, shows the
// report in Memo1, the statistics charts in the right-hand column and the
// condensation pictures below, starts the weight correction when
// "Automatic WC" is checked, and keeps its settings in VeltaMaker.ini.
// Every widget's objectName is its control name (BitBtn1, TrackBar7,
// ImVelta2, ...), so tests find them by name.
#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

#include "pictures/condensation_pictures.h"
#include "pipeline/pipeline.h"
#include "qprocess_engine.h"
#include "wc/weight_correction.h"

class QCheckBox;
class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTimer;

namespace velta::app {

class BubbleChartView;

// What the window asks the user through dialogs; tests answer instead.
struct WindowSeams {
  // An existing file chosen in an open dialog; empty when cancelled.
  std::function<QString(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)>
      OpenFileName;
  // A message box with an OK button.
  std::function<void(QWidget* parent, const QString& caption, const QString& text)> Message;
};
WindowSeams DialogSeams();

class AnalysisWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `ini_path`: the settings file, read now and written on close.
  // `program_dir`: where the engine is looked for after the project folder.
  AnalysisWindow(std::string ini_path, std::string program_dir, WindowSeams seams = DialogSeams(),
                 QWidget* parent = nullptr);
  ~AnalysisWindow() override;

  // "Load HEO solutions" with a file (drop, command line) or, empty, with
  // the open dialog.
  void Load(const QString& path);

  const Session& session() const { return session_; }
  const PictureSet& pictures() const { return pictures_; }
  const WeightCorrection& weightCorrection() const { return wc_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildLayout();
  QWidget* BuildToolPanel();
  QWidget* BuildRightColumn();
  void BuildPicturePages();
  QWidget* BuildDebugPage();
  void ReadSettings();
  void WriteSettings();

  void Refresh();
  void EnterDensMin();
  void PlottingOptionClicked();
  void SaveMemo();
  void SavePictureBitmap(int k);
  void CopyPicture(int k);
  void SaveChart(QChartView* view, const std::string& suffix, bool svg);
  void CopyChart(QChartView* view);

  // After a command of the pipeline: controls, memo, charts, pictures.
  void ShowAnalysis(bool statistics);
  void DrawPictures(bool after_wc);
  void SyncControls();
  void ShowMemo();
  void FinishCommand();
  void StartCorrection();
  void PollCorrection();
  void ForgetCorrection();
  void SaveReportNow();
  void ShowNotes(const Notes& notes);
  void Error(const std::string& what);
  int PlottingOption() const;
  std::string ProjectFolder() const;

  static constexpr int kPagePhiProt = 1;
  static constexpr int kPageZoomTauWPa = 2;
  static constexpr int kPageZoomPhiProt = 3;
  static constexpr int kPageDebug = 4;
  // The zoom pages and the Debug page are for the program's developer.
  static constexpr bool kShowHiddenPages = false;

  std::string ini_path_;
  std::string program_dir_;
  WindowSeams seams_;
  std::string default_path_;  // "Default path": initial folder of the open dialog
  std::string engine_path_;   // "Default korvelBBW.exe path"
  bool settings_ready_ = false;
  bool hidden_pages_done_ = false;

  Session session_;
  PictureSet pictures_;
  QProcessEngine engine_;
  WeightCorrection wc_;

  QLabel* status0_ = nullptr;
  QLabel* status1_ = nullptr;
  QTabWidget* page_control1_ = nullptr;
  QTabWidget* page_control2_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QLabel* sn_label_ = nullptr;
  QLabel* factor_label_ = nullptr;
  QLabel* level_label_ = nullptr;
  QSlider* trackbar6_ = nullptr;
  QSlider* trackbar7_ = nullptr;
  QSlider* sigma_bars_[5] = {};
  QLabel* sigma_labels_[5] = {};
  QLineEdit* dens_min_ = nullptr;
  QLineEdit* debug_texts_[4] = {};  // LEhi2Min, LEhi2Sigma, LEDensMax, LEthrDens
  QChartView* chart12_ = nullptr;
  QChartView* chart8_ = nullptr;
  QChartView* chart13_ = nullptr;
  QRadioButton* plotting_[3] = {};
  QCheckBox* automatic_wc_ = nullptr;
  QLabel* images_[6] = {};  // ImVelta0..5
  BubbleChartView* zoom_[6] = {};  // 1..5: Chart1, Chart2, Chart3, Chart10, Chart11
  QTimer* timer_ = nullptr;
};

}  // namespace velta::app
