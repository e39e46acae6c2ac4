#pragma once
// The grouping dialog: the number and types of the spectral components, the
// number of joined spectra, the spectral files of each spectrum position
// and the copies. It makes new projects (`nov`) and edits the spectra and
// components of the shown experiment (double click on `ImeSpektra`). The
// warning dialog reports positions with different numbers of files.
#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>

#include "session/new_project.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;

namespace korvel::app {

inline const QString kWarningText = QStringLiteral("Numbers of eksperiments do not match!");

class TOKBottomDlg2 : public QDialog {
 public:
  explicit TOKBottomDlg2(QWidget* parent = nullptr);
  QPushButton* again() const { return again_; }

 private:
  QPushButton* again_ = nullptr;
};

class TMultipleGroups : public QDialog {
 public:
  explicit TMultipleGroups(QWidget* parent = nullptr);

  // Asks for spectral files starting in `dir`; one only when `multiple` is
  // false. Replaced in tests.
  std::function<QStringList(QWidget* parent, const QString& dir, bool multiple)> choose_files;
  // Where the shipped defaults file lies (the program's folder).
  QString program_folder;
  // The folder of the last chosen files: the new project's folder.
  QString last_dir;

  // Empties the file table and the conditions for a new project.
  void ResetForNew();
  // The new-project choice as the dialog holds it.
  NewProjectRequest Request() const;
  // The spectrum column(s) chosen for text files ("" when none): see
  // ExpandChosenColumns.
  std::string Column() const;

  // Edit flow: shows `exp` (single-file mode, no copies); after OK,
  // ApplyTo writes count, types (re-typed with the project's defaults),
  // spectra and conditions back. ApplyTo throws std::invalid_argument for a
  // cell that is not a number, changing nothing; EndEdit restores the
  // new-project state of the dialog in every case.
  void LoadExperiment(const Tspcmf& exp);
  void ApplyTo(const Project& project, Tspcmf& exp) const;
  void EndEdit();

  int ComponentCount() const;
  int JoinedCount() const;
  TOKBottomDlg2* warning() const { return warning_; }

  void AddSpectra();

 private:
  void OnTrackBar(int position);
  void OnJoinedChanged();
  void UpdateOk();
  bool CountsMatch() const;
  DomainType TypeOf(int column) const;
  void SetType(int column, DomainType type);

  QLineEdit* ncopies_ = nullptr;
  QCheckBox* copies_created_ = nullptr;
  QGroupBox* copies_box_ = nullptr;
  QSlider* trackbar_ = nullptr;
  QLabel* label10_ = nullptr;
  std::array<QGroupBox*, kMaxDomains> radio_groups_{};
  QLineEdit* nmultiple_ = nullptr;
  QWidget* column_box_ = nullptr;
  QLineEdit* stolpec_ = nullptr;  // the spectrum column(s) of text files with several
  QTableWidget* datoteke_ = nullptr;
  QTableWidget* kvalifikatorji_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  TOKBottomDlg2* warning_ = nullptr;

  // Chosen files of spectrum positions 0..4.
  std::array<QStringList, kMaxSpectra> files_{};
  std::array<bool, kMaxSpectra> chosen_{};
  bool single_file_ = false;
};

}  // namespace korvel::app
