/*
 * Builds a modal dialog in which the user picks spectral files for each joined spectrum position,
 * types their conditions (center field, sweep, frequency, angle), and sets the number and types of
 * components and the number of copies. The dialog's state is kept in files_ and chosen_ per row,
 * and OK is enabled only when every joined row has files and all chosen rows hold the same count;
 * when the counts differ, a warning dialog offers to add files again. Request turns the choice
 * into a NewProjectRequest. LoadExperiment switches the dialog to editing a single experiment one
 * file per row, ApplyTo writes that edit back after checking every cell, and EndEdit returns the
 * dialog to new-project mode. The file picker is the replaceable choose_files function, which the
 * constructor sets to QFileDialog.
 */
#include "grouping_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCollator>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

#include "common/file_name.h"

namespace korvel::app {
namespace {

// Column captions in the order the code maps them: index 0 to CenterField, 1 to Sweep, 2 to
// Frequency and 3 to Angle, both in LoadExperiment and ApplyTo. ApplyTo also quotes them in its
// error text.
const char* const kHeaders[4] = {"    Bc [G]", "    Sw [G]", " Freq [GHz]", "Angle [Rad]"};

// A cell that has no item and a cell whose trimmed text does not parse both give nullopt, so an
// empty cell and "abc" are treated alike as no value.
std::optional<double> CellNumber(const QTableWidget* t, int row, int column) {
  const QTableWidgetItem* item = t->item(row, column);
  if (!item) return std::nullopt;
  bool ok = false;
  const double v = item->text().trimmed().toDouble(&ok);
  return ok ? std::optional<double>(v) : std::nullopt;
}

// Table cells start with no item, and item() then returns null, so the item is created and handed
// to the table before its text is set.
void SetCell(QTableWidget* t, int row, int column, const QString& text) {
  QTableWidgetItem* item = t->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    t->setItem(row, column, item);
  }
  item->setText(text);
}

}  // namespace

// The warning dialog's again_ button is wired up by the TMultipleGroups constructor, which hides
// this dialog and opens the picker again.
TOKBottomDlg2::TOKBottomDlg2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("OKBottomDlg2"));
  setWindowTitle(QStringLiteral("Dialog"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(kWarningText, this);
  text->setObjectName(QStringLiteral("Label1"));
  text->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); font-weight: bold;"));
  layout->addWidget(text);
  again_ = new QPushButton(QStringLiteral("Add spectra again"), this);
  again_->setObjectName(QStringLiteral("OKBtn"));
  layout->addWidget(again_, 0, Qt::AlignHCenter);
}

TMultipleGroups::TMultipleGroups(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MultipleGroups"));
  setWindowTitle(QStringLiteral("Grouping of files within multiple"));
  setModal(true);
  resize(636, 447);
  // When only one file may be picked, a cancelled dialog gives an empty list rather than a list
  // holding one empty string, so AddSpectra can treat cancel the same way in both modes.
  choose_files = [](QWidget* p, const QString& dir, bool multiple) {
    const QString filter = QStringLiteral(
        "Spectral files (*.dat *.spc *.fls *.asc *.dsp *.DTA *.DSC *.txt *.csv *.xml);;All Files (*)");
    if (multiple) return QFileDialog::getOpenFileNames(p, QStringLiteral("Open"), dir, filter);
    const QString one = QFileDialog::getOpenFileName(p, QStringLiteral("Open"), dir, filter);
    return one.isEmpty() ? QStringList() : QStringList{one};
  };

  auto* top = new QGridLayout(this);

  copies_box_ = new QGroupBox(QStringLiteral("Number of copies for each spectrum"), this);
  auto* copies = new QHBoxLayout(copies_box_);
  ncopies_ = new QLineEdit(QStringLiteral("20"), copies_box_);
  ncopies_->setObjectName(QStringLiteral("NCopies"));
  // The validator limits typing to 1..kMaxExperiments; Request still falls back to 1 when the text
  // does not parse.
  ncopies_->setValidator(new QIntValidator(1, kMaxExperiments, ncopies_));
  ncopies_->setMaximumWidth(60);
  copies_created_ = new QCheckBox(QStringLiteral("copies created in original MTP"), copies_box_);
  copies_created_->setObjectName(QStringLiteral("CopiesCreated"));
  copies->addWidget(ncopies_);
  copies->addWidget(copies_created_);
  top->addWidget(copies_box_, 0, 0);

  auto* joined = new QGroupBox(QStringLiteral("Number of joined experiments (multi-frequency or multi-angle)"), this);
  auto* joined_layout = new QHBoxLayout(joined);
  nmultiple_ = new QLineEdit(QStringLiteral("1"), joined);
  nmultiple_->setObjectName(QStringLiteral("Nmultiple"));
  // One row of files is needed for each joined spectrum, up to kMaxSpectra.
  nmultiple_->setValidator(new QIntValidator(1, kMaxSpectra, nmultiple_));
  nmultiple_->setMaximumWidth(60);
  joined_layout->addWidget(nmultiple_);
  joined_layout->addStretch();
  top->addWidget(joined, 0, 1);

  auto* components = new QGroupBox(QStringLiteral("Number and types of the spectral component"), this);
  auto* comp = new QGridLayout(components);
  trackbar_ = new QSlider(Qt::Horizontal, components);
  trackbar_->setObjectName(QStringLiteral("TrackBar1"));
  trackbar_->setRange(1, kMaxDomains);
  trackbar_->setValue(1);
  trackbar_->setTickPosition(QSlider::TicksBelow);
  label10_ = new QLabel(QStringLiteral("N=1"), components);
  label10_->setObjectName(QStringLiteral("Label10"));
  comp->addWidget(trackbar_, 0, 0, 1, 4);
  comp->addWidget(label10_, 0, 4);
  for (int k = 0; k < kMaxDomains; ++k) {
    auto* box = new QGroupBox(QStringLiteral(" %1 ").arg(k + 1), components);
    box->setObjectName(QStringLiteral("RadioGroup%1").arg(k + 1));
    auto* v = new QVBoxLayout(box);
    v->setSpacing(0);
    auto* group = new QButtonGroup(box);
    // Each radio button's id is its DomainType, so TypeOf reads the type straight from checkedId
    // and SetType finds the button with button(type). The caption is the first three characters of
    // TypeCaption.
    for (DomainType t = 0; t < kDomainTypeCount; ++t) {
      auto* radio = new QRadioButton(QString::fromLatin1(TypeCaption(t).data(), 3), box);
      radio->setObjectName(QStringLiteral("RadioGroup%1_%2").arg(k + 1).arg(t));
      group->addButton(radio, t);
      v->addWidget(radio);
    }
    // kMem is checked by default, so a fresh group always has a checked type.
    group->button(kMem)->setChecked(true);
    // Only the first group is enabled, to match the slider's starting value of 1.
    box->setEnabled(k == 0);
    radio_groups_[k] = box;
    comp->addWidget(box, 1, k);
  }
  top->addWidget(components, 1, 0, 2, 1);

  datoteke_ = new QTableWidget(kMaxSpectra, 1, this);
  datoteke_->setObjectName(QStringLiteral("datoteke"));
  datoteke_->horizontalHeader()->hide();
  datoteke_->verticalHeader()->hide();
  datoteke_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  datoteke_->setSelectionMode(QAbstractItemView::SingleSelection);
  datoteke_->horizontalHeader()->setStretchLastSection(true);
  datoteke_->verticalHeader()->setDefaultSectionSize(20);
  top->addWidget(datoteke_, 1, 1);

  // Row 0 holds the captions, so spectrum position r sits at row r+1 here but at row r in
  // datoteke_. The click handlers below convert between the two.
  kvalifikatorji_ = new QTableWidget(kMaxSpectra + 1, 4, this);
  kvalifikatorji_->setObjectName(QStringLiteral("kvalifikatorji"));
  kvalifikatorji_->horizontalHeader()->hide();
  kvalifikatorji_->verticalHeader()->hide();
  kvalifikatorji_->setSelectionMode(QAbstractItemView::SingleSelection);
  kvalifikatorji_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  kvalifikatorji_->verticalHeader()->setDefaultSectionSize(20);
  kvalifikatorji_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (int c = 0; c < 4; ++c) {
    auto* header = new QTableWidgetItem(QString::fromLatin1(kHeaders[c]));
    header->setFlags(Qt::ItemIsEnabled);
    header->setBackground(QColor(240, 240, 240));
    kvalifikatorji_->setItem(0, c, header);
  }
  top->addWidget(kvalifikatorji_, 2, 1);

  auto* buttons = new QHBoxLayout;
  button1_ = new QPushButton(QStringLiteral("Add spectra"), this);
  button1_->setObjectName(QStringLiteral("Button1"));
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("OKBtn"));
  ok_->setDefault(true);
  // OK stays off until UpdateOk finds every joined row filled with matching counts.
  ok_->setEnabled(false);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addWidget(button1_);
  buttons->addStretch();
  // Text files with several spectra: which column(s) to take; each chosen
  // column makes an experiment (written to a file of its own).
  column_box_ = new QWidget(this);
  auto* column_row = new QHBoxLayout(column_box_);
  column_row->setContentsMargins(0, 0, 0, 0);
  auto* column_label = new QLabel(QStringLiteral("Column of text files:"), column_box_);
  stolpec_ = new QLineEdit(column_box_);
  stolpec_->setObjectName(QStringLiteral("stolpec"));
  stolpec_->setPlaceholderText(QStringLiteral("number, name, 2-31 or all"));
  stolpec_->setToolTip(QStringLiteral("The spectrum column of text files with more than two columns "
                                      "(column 1 is the field): a number, a header name, a range, a list or all"));
  stolpec_->setMaximumWidth(160);
  column_row->addWidget(column_label);
  column_row->addWidget(stolpec_);
  buttons->addWidget(column_box_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  top->addLayout(buttons, 3, 0, 1, 2);

  warning_ = new TOKBottomDlg2(this);

  // Both tables start on the same spectrum: row 0 of the files table and row 1, the first data
  // row, of the conditions table.
  datoteke_->setCurrentCell(0, 0);
  kvalifikatorji_->setCurrentCell(1, 0);

  connect(trackbar_, &QSlider::valueChanged, this, [this](int v) { OnTrackBar(v); });
  connect(nmultiple_, &QLineEdit::textChanged, this, [this] { OnJoinedChanged(); });
  connect(datoteke_, &QTableWidget::cellClicked, this,
          [this](int row, int) { kvalifikatorji_->setCurrentCell(row + 1, kvalifikatorji_->currentColumn()); });
  connect(datoteke_, &QTableWidget::cellDoubleClicked, this, [this] { AddSpectra(); });
  // A click on the caption row 0 has no file row to select.
  connect(kvalifikatorji_, &QTableWidget::cellClicked, this, [this](int row, int) {
    if (row >= 1) datoteke_->setCurrentCell(row - 1, 0);
  });
  connect(kvalifikatorji_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (row >= 1) datoteke_->setCurrentCell(row - 1, 0);
  });
  connect(button1_, &QPushButton::clicked, this, [this] { AddSpectra(); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(warning_->again(), &QPushButton::clicked, this, [this] {
    warning_->hide();
    AddSpectra();
  });
}

// Groups below position are enabled and the rest disabled; for example, 3 enables indices 0, 1 and
// 2. A disabled group keeps its checked type, but Request and ApplyTo read only groups below
// ComponentCount.
void TMultipleGroups::OnTrackBar(int position) {
  label10_->setText(QStringLiteral("N=%1").arg(position));
  for (int k = 0; k < kMaxDomains; ++k) radio_groups_[k]->setEnabled(k < position);
}

int TMultipleGroups::ComponentCount() const { return trackbar_->value(); }

int TMultipleGroups::JoinedCount() const {
  bool ok = false;
  const int n = nmultiple_->text().toInt(&ok);
  // Empty or unparseable text gives 1, and values outside the range are clamped, so "0" also gives
  // 1.
  return ok ? std::clamp(n, 1, kMaxSpectra) : 1;
}

// Rows at and past the new count are emptied. For example, lowering the count from 3 to 1 drops
// the files of rows 1 and 2, while rows below the count are kept.
void TMultipleGroups::OnJoinedChanged() {
  const int n = JoinedCount();
  for (int r = n; r < kMaxSpectra; ++r) {
    SetCell(datoteke_, r, 0, QString());
    files_[r].clear();
    chosen_[r] = false;
  }
  UpdateOk();
}

// Only chosen rows are compared, each against the first chosen row's count. With counts 3, 3, 2
// the result is false; with no chosen row it is true.
bool TMultipleGroups::CountsMatch() const {
  int first = -1;
  for (int r = 0; r < kMaxSpectra; ++r) {
    if (!chosen_[r]) continue;
    const int count = static_cast<int>(files_[r].size());
    if (first < 0) first = count;
    else if (count != first) return false;
  }
  return true;
}

void TMultipleGroups::UpdateOk() {
  bool all = true;
  for (int r = 0; r < JoinedCount(); ++r) all = all && chosen_[r];
  ok_->setEnabled(all && CountsMatch());
}

void TMultipleGroups::AddSpectra() {
  // With no current row the first row is used. Rows at or past the joined count, or a missing
  // picker, leave everything unchanged.
  const int r = datoteke_->currentRow() < 0 ? 0 : datoteke_->currentRow();
  if (r >= JoinedCount() || !choose_files) return;
  // Several files may be picked unless single_file_ is set, which happens in edit mode.
  QStringList chosen = choose_files(this, last_dir, !single_file_);
  if (chosen.isEmpty()) return;
  // At most kMaxExperiments files are kept.
  if (static_cast<int>(chosen.size()) > kMaxExperiments) chosen = chosen.mid(0, kMaxExperiments);
  // The folder of the first file is remembered so the next picker opens there.
  last_dir = QFileInfo(chosen.front()).absolutePath();
  if (!program_folder.isEmpty()) {
    try {
      EnsureDefaultsFile(QFile::encodeName(last_dir).toStdString(), QFile::encodeName(program_folder).toStdString());
    } catch (const std::exception&) {
      // Reported when the project is made from the files.
    }
  }
  // File sets pair the i-th files of every position: order them by name so
  // that the pairing does not depend on the order of clicking.
  QCollator collator;
  // In numeric mode, "s2" sorts before "s10", so numbered files pair in counting order.
  collator.setNumericMode(true);
  std::sort(chosen.begin(), chosen.end(),
            [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  files_[r] = chosen;
  chosen_[r] = true;
  QStringList names;
  // In edit mode the cell shows only the file name; otherwise it shows the full path.
  for (const QString& f : chosen) names << (single_file_ ? QFileInfo(f).fileName() : f);
  const QString text = names.join(QStringLiteral(", "));
  SetCell(datoteke_, r, 0, text);
  // The column only widens, to the text width plus 10 pixels, and never narrows.
  const int width = datoteke_->fontMetrics().horizontalAdvance(text) + 10;
  if (datoteke_->columnWidth(0) < width) datoteke_->setColumnWidth(0, width);
  UpdateOk();
  // UpdateOk has already weighed the counts; the warning is shown on top of that so the user can
  // pick the files for this row again.
  if (!CountsMatch()) {
    ok_->setEnabled(false);
    warning_->show();
    warning_->raise();
  }
}

// Clears files, choices and every data row of both tables, keeping the caption row.
void TMultipleGroups::ResetForNew() {
  for (int r = 0; r < kMaxSpectra; ++r) {
    SetCell(datoteke_, r, 0, QString());
    files_[r].clear();
    chosen_[r] = false;
    for (int c = 0; c < 4; ++c) SetCell(kvalifikatorji_, r + 1, c, QString());
  }
  UpdateOk();
}

DomainType TMultipleGroups::TypeOf(int column) const {
  const auto* group = radio_groups_[column]->findChild<QButtonGroup*>();
  // A group that is not found, or that has no checked button (checkedId -1), falls back to kMem.
  const int id = group ? group->checkedId() : -1;
  return static_cast<DomainType>(id < 0 ? kMem : id);
}

void TMultipleGroups::SetType(int column, DomainType type) {
  auto* group = radio_groups_[column]->findChild<QButtonGroup*>();
  // A type with no matching button is ignored and leaves the current choice.
  if (group && group->button(type)) group->button(type)->setChecked(true);
}

std::string TMultipleGroups::Column() const { return stolpec_->text().trimmed().toStdString(); }

// Files are built for joined rows only and types for enabled components only, but conditions are
// built for every kMaxSpectra row, with nullopt for each empty or unparseable cell. Copies below 1
// or unreadable become 1.
NewProjectRequest TMultipleGroups::Request() const {
  NewProjectRequest r;
  for (int p = 0; p < JoinedCount(); ++p) {
    std::vector<std::string> files;
    for (const QString& f : files_[p]) files.push_back(QFile::encodeName(f).toStdString());
    r.files.push_back(std::move(files));
  }
  for (int k = 0; k < ComponentCount(); ++k) r.types.push_back(TypeOf(k));
  bool ok = false;
  const int copies = ncopies_->text().toInt(&ok);
  r.copies = ok && copies >= 1 ? copies : 1;
  r.copies_created = copies_created_->isChecked();
  for (int p = 0; p < kMaxSpectra; ++p)
    r.conditions[p] = {CellNumber(kvalifikatorji_, p + 1, 0), CellNumber(kvalifikatorji_, p + 1, 1),
                                                 CellNumber(kvalifikatorji_, p + 1, 2), CellNumber(kvalifikatorji_, p + 1, 3)};
  return r;
}

void TMultipleGroups::LoadExperiment(const Tspcmf& exp) {
  copies_box_->hide();
  column_box_->hide();
  single_file_ = true;
  // Setting the text fires textChanged and so OnJoinedChanged, which empties rows past
  // SpectrumCount before the loop refills the rest.
  nmultiple_->setText(QString::number(exp.SpectrumCount));
  for (int j = 1; j <= kMaxSpectra; ++j) {
    const bool used = j <= exp.SpectrumCount;
    const Tspcsf& s = exp.Spectra[j];
    SetCell(datoteke_, j - 1, 0, used ? QString::fromStdString(s.FileName) : QString());
    files_[j - 1] = used ? QStringList{QString::fromStdString(s.FileName)} : QStringList{};
    chosen_[j - 1] = used;
    // Conditions are written with 2 decimals for field and sweep, 4 for frequency and 3 for angle,
    // and read back through CellNumber in ApplyTo.
    SetCell(kvalifikatorji_, j, 0, used ? QString::number(s.CenterField, 'f', 2) : QString());
    SetCell(kvalifikatorji_, j, 1, used ? QString::number(s.Sweep, 'f', 2) : QString());
    SetCell(kvalifikatorji_, j, 2, used ? QString::number(s.Frequency, 'f', 4) : QString());
    SetCell(kvalifikatorji_, j, 3, used ? QString::number(s.Angle, 'f', 3) : QString());
  }
  trackbar_->setValue(exp.DomainCount);
  // setValue emits nothing when the value is unchanged, so OnTrackBar is called directly to
  // refresh the label and enabled groups in every case.
  OnTrackBar(exp.DomainCount);
  for (int k = 1; k <= exp.DomainCount; ++k) SetType(k - 1, exp.Domains[k].type);
  // Each row was filled from the experiment, so OK is enabled without checking counts.
  ok_->setEnabled(true);
}

void TMultipleGroups::ApplyTo(const Project& project, Tspcmf& exp) const {
  // Every cell is checked before anything changes.
  const int spectra = JoinedCount();
  // All cells are read into this buffer first, so a missing file or a bad number throws before
  // next is built and exp is left untouched.
  std::array<std::array<double, 4>, kMaxSpectra> cells{};
  for (int j = 1; j <= spectra; ++j) {
    if (files_[j - 1].isEmpty())
      throw std::invalid_argument("spectrum " + std::to_string(j) + " has no file");
    for (int c = 0; c < 4; ++c) {
      const auto v = CellNumber(kvalifikatorji_, j, c);
      if (!v)
        throw std::invalid_argument("spectrum " + std::to_string(j) + ": \"" + std::string(kHeaders[c]) +
                                    "\" is not a number");
      cells[j - 1][c] = *v;
    }
  }
  Tspcmf next = exp;
  next.DomainCount = ComponentCount();
  // Components count as changed when their number differs, a component is added past the old
  // count, or a type differs.
  bool changed = next.DomainCount != exp.DomainCount;
  for (int k = 1; k <= next.DomainCount; ++k) {
    const DomainType t = TypeOf(k - 1);
    changed = changed || k > exp.DomainCount || next.Domains[k].type != t;
    next.Domains[k].type = t;
  }
  // RetypeComponents receives the old exp and the new next before the spectra are filled in.
  if (changed) RetypeComponents(project, exp, next);
  next.SpectrumCount = spectra;
  for (int j = 1; j <= spectra; ++j) {
    Tspcsf& s = next.Spectra[j];
    // Only the first file of each row is used, stored as the file name without its folder.
    s.FileName = common::FileNameOnly(QFile::encodeName(files_[j - 1].front()).toStdString());
    const auto& c = cells[j - 1];
    s.CenterField = c[0];
    s.Sweep = c[1];
    s.Frequency = c[2];
    s.Angle = c[3];
  }
  // exp is replaced only here, after every check and step has passed.
  exp = next;
}

void TMultipleGroups::EndEdit() {
  // Returns to new-project mode: several files per row are allowed again, OK is off, and the copy
  // and column controls return.
  single_file_ = false;
  ok_->setEnabled(false);
  copies_box_->show();
  column_box_->show();
}

}  // namespace korvel::app
