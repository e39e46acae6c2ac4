#pragma once
// The wizard's main window: the toolbar, the spectral-data lines, the
// switch and parameter grids, the spectrum area and the status panels over
// one session (project, engine buffers, working copy). Handlers call the
// same core routines as the command line and copy the results into the
// widgets; the optimization link runs inside the window's event loop.
#include <QColor>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

#include "net/link_server.h"
#include "session/session.h"
#include "spectrum_view.h"
#include "window_seams.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;

namespace korvel::app {

class ModifierButton;
class TOKBottomDlg;
class TMultipleGroups;

struct WindowOptions {
  WindowSeams seams = InteractiveSeams();
  bool link = true;  // open the two listeners of the optimization link
  net::LinkOptions link_options;
};

// The grids: 100 rows of 18 pixels; switch cells green when set, red when
// not, header and empty rows in the button face colour.
inline constexpr int kGridRows = 100;
inline constexpr int kRowHeight = 18;
inline const QColor kSwitchOn(0, 128, 0);
inline const QColor kSwitchOff(255, 0, 0);
inline const QColor kButtonFace(240, 240, 240);
// The value cell of a fitted parameter within one grid step of a limit.
inline const QColor kNearLimit(255, 200, 120);
inline const QString kNoMessages = QStringLiteral("No messages");

inline const QString kWindowCaption = QStringLiteral("KORVEL-C Wizard, Version: 6.2");
// Qt forms of the open and save dialogs' filter lists.
inline const QString kOpenFilter = QStringLiteral(
    "Multiple optimization (*.mtp);;Spectral files (*.dat *.spc *.fls *.asc);;All Files (*)");
inline const QString kSaveFilter =
    QStringLiteral("Multiple optimization (*.mtp);;Spectral files (*.dat *.spc);;All Files (*)");

class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(WindowOptions options = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Opens a project as obstojeci does after its dialog (a command-line
  // argument and a dropped file come here too). On failure the error is
  // shown and the project stays as it was; returns success.
  bool OpenProjectFile(const QString& path);
  // Saves as shrani does after its dialog; returns success.
  bool SaveProjectFile(const QString& path);

  Session& session() { return *session_; }
  TMultipleGroups* groupingDialog() const { return sestavi_; }
  SpectrumView* spectrumView() const { return view_; }
  TOKBottomDlg* printSetup() const { return print_setup_; }
  net::LinkServer* link() const { return link_; }
  bool IsModified() const { return modified_; }
  // Stops a running local optimization at its next step (Esc, las "Stop").
  void RequestStop() { stop_requested_ = true; }
  // Called after every step of a local optimization (tests stop it here).
  std::function<void(int steps, double best)> on_fit_step;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  enum class Busy { None, Opening, Saving, Fitting, Printing, Closing };

  void BuildToolbar();
  void BuildCentre();
  void BuildStatusBar();
  void BuildShortcuts();
  void BuildPrinting();
  void StartLink(const net::LinkOptions& options);

  bool HasProject() const;
  Tspcmf& Current();
  void ShowCurrent(int i);
  void RefreshTexts();
  void FillPalette();
  void MarkNearLimit(int row);  // the value cell's mark of a fitted value at a limit
  void PaintSwitchCell(int row);
  void ShowSessionBuffers();
  void SetPanel(int panel, const QString& text);
  void SetModified(bool modified);
  void UpdateTitle();
  void ShowError(const QString& text);
  static void PumpScreenOnly();
  static void PumpEverything();

  void OnOpen();
  void OnSave(Qt::KeyboardModifiers modifiers);
  // Saves the unsaved project before another replaces it; false when it was not saved.
  bool SaveBeforeReplacing();
  void OnSaveCurrentSpectrum();
  void OnPrint();
  void OnSavePicture();
  void OnNew();
  void OnPrevious();
  void OnNext();
  void OnLayers();
  void OnStep(int direction, Qt::KeyboardModifiers modifiers);
  void OnResimulate();
  void OnOptimizer(int kind);
  void OnLocalOptimization(Qt::KeyboardModifiers modifiers);
  void OnFitnessDoubleClick();
  void OnSpectraDoubleClick();
  void OnPaletteItemChanged(int row, int column);
  void OnSwitchDoubleClick(int row);
  void OnLinkShowed();
  // A close asked for during long work happens once the work has ended.
  void CloseIfAsked();

  WindowSeams seams_;
  TMultipleGroups* sestavi_ = nullptr;  // the grouping dialog, made with the window
  std::unique_ptr<Session> session_;
  std::unique_ptr<SimBuffers> fit_buffers_;
  net::LinkServer* link_ = nullptr;
  int link_shows_ = 0;

  QString last_dir_;
  Busy busy_ = Busy::None;
  bool stop_requested_ = false;
  bool close_pending_ = false;
  bool modified_ = false;
  bool filling_palette_ = false;

  QToolButton* nov_ = nullptr;
  QToolButton* obstojeci_ = nullptr;
  ModifierButton* shrani_ = nullptr;
  QToolButton* print_ = nullptr;
  QToolButton* prejsnji_ = nullptr;
  QToolButton* naslednji_ = nullptr;
  QToolButton* domene_ = nullptr;
  QToolButton* razlika_ = nullptr;
  QToolButton* showintegral_ = nullptr;
  ModifierButton* increase_ = nullptr;
  ModifierButton* decrease_ = nullptr;
  QToolButton* resimulate_ = nullptr;
  QToolButton* hea_ = nullptr;
  QToolButton* dso_ = nullptr;
  QLineEdit* stevilka_ = nullptr;
  QLabel* label3_ = nullptr;
  QLineEdit* fitness_ = nullptr;
  QLineEdit* sum_ = nullptr;
  ModifierButton* las_ = nullptr;
  ModifierButton* speed_button1_ = nullptr;
  QPlainTextEdit* ime_spektra_ = nullptr;
  QTableWidget* stikala_ = nullptr;
  QTableWidget* paleta_ = nullptr;
  SpectrumView* view_ = nullptr;
  QLabel* panels_[5] = {};
  TOKBottomDlg* print_setup_ = nullptr;
};

}  // namespace korvel::app
