// The main window driven through its controls by name, on a private copy
// of the bundled example, with the file dialogs answered by the test.
#include <QApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolBar>
#include <QToolButton>

#include <functional>

#include "modifier_button.h"
#include "link_fixture.h"
#include "session/stepping.h"
#include "window_texts.h"
#include "window_fixture.h"

using namespace korvel;
using namespace korvel::app;
using namespace korvel::app::testing;

namespace {

// Whether two experiments hold the same domain values and switches.
bool SameDomains(const Tspcmf& a, const Tspcmf& b) {
  // Domains are indexed from 1 up to kMaxDomains inclusive, so slot 0 is never compared. Fitness,
  // spectra and every other field are ignored, so two experiments that differ only there still
  // count as the same.
  for (int k = 1; k <= kMaxDomains; ++k)
    if (a.Domains[k].Values != b.Domains[k].Values || a.Domains[k].Switches != b.Domains[k].Switches) return false;
  return true;
}

// A double click as the mouse gives it: press and release, then the
// double click on the same cell.
void DoubleClick(QTableWidget* grid, int row) {
  // visualItemRect gives the cell's rectangle in viewport coordinates, which is why both mouse
  // calls go to viewport() and not to the table. The row must already hold an item in column 0.
  const QPoint at = grid->visualItemRect(grid->item(row, 0)).center();
  // The plain click comes first so that a press and release reach the cell before the double
  // click, in the order a real mouse produces them.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// Status panels are labels named panel0, panel1 and so on. For example, i = 3 looks up the label
// named "panel3".
QString PanelText(QWidget& w, int i) { return Find<QLabel>(w, QStringLiteral("panel%1").arg(i).toLatin1())->text(); }

}  // namespace

// init and cleanup run around every slot. Each test therefore gets its own temporary folder with a
// fresh copy of the example and a new window, and no test sees files or state left by another.
class MainWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  // Handed to the window through TestOptions. Tests write into it the names the file dialogs
  // should answer and the reply to the unsaved-changes question. They read back from it the
  // filters and folder the dialogs were offered, the errors reported and how often the question
  // was asked.
  Answers answers_;
  // Owned here rather than by a Qt parent. It can be null when a test has already destroyed the
  // window itself.
  std::unique_ptr<MainWindow> w_;

  // Paths inside this slot's temporary copy. For example, Path("example.mtp") is the copied
  // project.
  QString Path(const QString& name) const { return dir_->filePath(name); }
  Project& P() { return w_->session().project; }
  // CurrentExperiment counts from 1, as the comparisons with the stevilka field show ("1" right
  // after opening).
  Tspcmf& Shown() { return P().Experiment(P().CurrentExperiment); }
  QTableWidget* Paleta() { return Find<QTableWidget>(*w_, "paleta"); }
  ModifierButton* Button(const char* name) { return Find<ModifierButton>(*w_, name); }

  // Opens the example through the obstojeci button, so the window's own open path runs, with the
  // dialog answered by open_name. No error may be reported, and the example holds eight
  // experiments, which the wrap-around and page-count checks rely on.
  void OpenExample() {
    answers_.open_name = Path(QStringLiteral("example.mtp"));
    Find<QToolButton>(*w_, "obstojeci")->click();
    QCOMPARE(answers_.errors, QStringList());
    QCOMPARE(P().ExperimentCount, 8);
  }

  // Steps through the experiments with naslednji until `wanted` holds.
  void ShowFirst(const std::function<bool(const Tspcmf&)>& wanted) {
    // At most ExperimentCount clicks are made. Stepping wraps around, so more clicks would only
    // revisit experiments already seen. If none matches, the QVERIFY that follows fails.
    for (int i = 0; i < P().ExperimentCount && !wanted(Shown()); ++i) Find<QToolButton>(*w_, "naslednji")->click();
    QVERIFY(wanted(Shown()));
  }

 private slots:
  // The folder must be valid before the example can be copied into it.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    CopyExample(dir_->path());
    // The window keeps reading answers_ after it is built, since tests fill in names later. So the
    // answers are cleared before TestOptions hands this object to the new window.
    answers_ = Answers{};
    w_ = std::make_unique<MainWindow>(TestOptions(answers_));
    // The window is shown and exposed before any test runs, because keyboard shortcuts and
    // grabbing the spectrum view need a visible window.
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }
  void cleanup() {
    // Turns off delete-on-close before reset, so Qt does not schedule its own deletion of a window
    // the unique_ptr already owns. This matters after a test has closed the window.
    if (w_) w_->setAttribute(Qt::WA_DeleteOnClose, false);
    w_.reset();
  }

  // The controls must appear left to right in this order. Each control's x position, mapped into
  // ToolBar1's coordinates, has to be greater than the one before it.
  void theWindowHasItsCaptionSizeControlsAndPanels() {
    QCOMPARE(w_->windowTitle(), QStringLiteral("KORVEL-C Wizard, Version: 6.2[*]"));
    QCOMPARE(w_->size(), QSize(900, 648));
    const char* order[] = {"nov",          "obstojeci",   "shrani",      "ToolButton8", "prejsnji",
                           "naslednji",    "domene",      "razlika",     "showintegral", "ToolButton1",
                           "ToolButton2",  "ToolButton3", "ToolButton11", "ToolButton12", "stevilka",
                           "Label3",       "fitness",     "sum",          "las",          "SpeedButton1"};
    auto* bar = Find<QToolBar>(*w_, "ToolBar1");
    // Starting below zero lets the first control sit at x = 0 and still pass.
    int last_x = -1;
    for (const char* name : order) {
      QWidget* control = Find<QWidget>(*w_, name);
      // mapTo needs ToolBar1 to be an ancestor of each control, so every listed control must live
      // inside that bar.
      const int x = control->mapTo(bar, QPoint(0, 0)).x();
      QVERIFY2(x > last_x, name);
      last_x = x;
    }
    QCOMPARE(Find<QToolButton>(*w_, "obstojeci")->toolTip(), QStringLiteral("Open existing MTP"));
    QCOMPARE(Find<QToolButton>(*w_, "shrani")->toolTip(),
             QStringLiteral("Save existing MTP - hold SHIFT to save current spectrum only!"));
    QCOMPARE(Find<QToolButton>(*w_, "las")->text(), QStringLiteral("Local Optimization"));
    QCOMPARE(Find<QLabel>(*w_, "Label3")->text(), QStringLiteral("(0):"));
    // The three check buttons start checkable and unchecked. The spectrum-area test relies on
    // this, because its first click on each one turns a layer on.
    for (const char* name : {"domene", "razlika", "showintegral"}) {
      QVERIFY(Find<QToolButton>(*w_, name)->isCheckable());
      QVERIFY(!Find<QToolButton>(*w_, name)->isChecked());
    }
    QVERIFY(Find<QToolButton>(*w_, "ToolButton12")->isChecked());
    // Both grids have 100 rows. Row 57 is sampled to check that the 18-pixel height applies beyond
    // the first rows.
    for (const char* name : {"stikala", "paleta"}) {
      auto* grid = Find<QTableWidget>(*w_, name);
      QCOMPARE(grid->rowCount(), 100);
      QCOMPARE(grid->rowHeight(57), 18);
    }
    QCOMPARE(Paleta()->columnWidth(0), 40);
    QCOMPARE(Paleta()->columnWidth(1), 80);
    QCOMPARE(Find<QTableWidget>(*w_, "stikala")->columnWidth(0), 20);
    // Panel texts before any project is opened, for panel0 through panel4.
    const QString panels[] = {"0 Master", "0 BB", "0 optimizing", "Current - 1 component - 1 experiment",
                              "No messages"};
    for (int i = 0; i < 5; ++i) QCOMPARE(PanelText(*w_, i), panels[i]);
  }

  void openingShowsTheBestExperimentWithItsTexts() {
    OpenExample();
    QCOMPARE(answers_.open_filter, kOpenFilter);
    QCOMPARE(P().CurrentExperiment, 1);
    // After opening, experiments are in ascending Fitness order, so experiment 1, the one shown,
    // has the lowest value.
    for (int i = 2; i <= P().ExperimentCount; ++i) QVERIFY(P().Experiment(i - 1).Fitness <= P().Experiment(i).Fitness);
    QCOMPARE(Find<QLineEdit>(*w_, "stevilka")->text(), QStringLiteral("1"));
    // The field shows four significant digits in the window's locale. For example, 123.456 becomes
    // "123.5".
    QCOMPARE(Find<QLineEdit>(*w_, "fitness")->text(), WindowLocale().toString(double(Shown().Fitness), 'g', 4));
    QVERIFY(w_->windowTitle().contains(QStringLiteral("example.mtp")));
    QVERIFY(PanelText(*w_, 3).startsWith(QStringLiteral("Current - ")));
    QCOMPARE(PanelText(*w_, 4), QStringLiteral("No messages"));
    // The first line of ImeSpektra describes Spectra[1], the first spectrum; spectra are counted
    // from 1 as well.
    const QString first = Find<QPlainTextEdit>(*w_, "ImeSpektra")->toPlainText().split('\n').front();
    QVERIFY(first.startsWith(QString::fromStdString(Shown().Spectra[1].FileName) +
                             QStringLiteral(": Frequency [GHz]=")));
    QVERIFY(first.contains(QStringLiteral(", Center field [G]=")));
    // Domain 1's header row and first parameter.
    QCOMPARE(Paleta()->item(0, 0)->text(), QStringLiteral("1"));
    // Row 0 is domain 1's header: its number in column 0 and its type keyword in column 1.
    // Parameter rows follow, with labels ending in '='.
    QCOMPARE(Paleta()->item(0, 1)->text(), QString::fromLatin1(TypeKeyword(Shown().Domains[1].type).data()));
    QVERIFY(Paleta()->item(1, 0)->text().endsWith('='));
    // The spectrum area shows the experiment's curves.
    QCOMPARE(w_->spectrumView()->Shown().spectra, Shown().SpectrumCount);
    // The view must draw from the session's own buffers, compared here by pointer, not from a
    // separate set.
    QVERIFY(w_->spectrumView()->Shown().buffers == w_->session().buffers.get());
    // The next open (here by Ctrl+O) starts in the folder of this one.
    answers_.open_name.clear();
    answers_.open_dir.clear();
    QTest::keyClick(w_.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(QDir(answers_.open_dir), QDir(dir_->path()));
  }

  void nextAndPreviousWrapAround() {
    OpenExample();
    auto* stevilka = Find<QLineEdit>(*w_, "stevilka");
    // From experiment 1, prejsnji wraps round to 8, and naslednji from 8 wraps back to 1.
    Find<QToolButton>(*w_, "prejsnji")->click();
    QCOMPARE(stevilka->text(), QStringLiteral("8"));
    QCOMPARE(P().CurrentExperiment, 8);
    Find<QToolButton>(*w_, "naslednji")->click();
    QCOMPARE(stevilka->text(), QStringLiteral("1"));
    Find<QToolButton>(*w_, "naslednji")->click();
    QCOMPARE(P().CurrentExperiment, 2);
    // PageUp steps back like prejsnji: from 2, two presses go 2 → 1 → 8. PageDown then steps
    // forward from 8 to 1.
    QTest::keyClick(w_.get(), Qt::Key_PageUp);
    QTest::keyClick(w_.get(), Qt::Key_PageUp);
    QCOMPARE(stevilka->text(), QStringLiteral("8"));
    QTest::keyClick(w_.get(), Qt::Key_PageDown);
    QCOMPARE(P().CurrentExperiment, 1);
  }

  void ctrlClickReachesTheLimitAndShiftClickStepsTenTimes() {
    OpenExample();
    ShowFirst([](const Tspcmf& e) { return e.Domains[1].type == kIso; });
    const ProjectSettings& s = P().vreca.settings;
    // Row of domain 1's second parameter. On an iso domain this is tc, the value shown with an "
    // ns" unit.
    const int row = PaletteParamRow(Shown(), 1, 2);  // tc
    Paleta()->setCurrentCell(row, 1);
    const double grid = s.Grid[kIso][1];
    const double before = Shown().Domains[1].Values[2];
    QTest::mouseClick(Button("ToolButton2"), Qt::LeftButton, Qt::ShiftModifier);
    // Shift makes ten steps down and stops at LimitMin. For example, with a value of 1.0, a step
    // of 0.05 and a minimum of 0.2 the result is 0.5; with a minimum of 0.6 it is 0.6.
    QCOMPARE(Shown().Domains[1].Values[2], std::max(before - 10 * grid, s.LimitMin[kIso][1]));
    QTest::mouseClick(Button("ToolButton1"), Qt::LeftButton);
    // A plain click makes exactly one step up from wherever the Shift click left the value.
    QCOMPARE(Shown().Domains[1].Values[2], std::max(before - 10 * grid, s.LimitMin[kIso][1]) + grid);
    // With Ctrl held, the click on ToolButton1 goes straight to LimitMax, whatever Shift says.
    QTest::mouseClick(Button("ToolButton1"), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Shown().Domains[1].Values[2], s.LimitMax[kIso][1]);
    // Three decimals in the window's locale, followed by the unit.
    QCOMPARE(Paleta()->item(row, 1)->text(), WindowLocale().toString(s.LimitMax[kIso][1], 'f', 3) + " ns");
    // On its limit, a fitted tc is marked by its cell's colour and tip; a
    // fixed one is not.
    if (!Shown().Domains[1].Switches[2]) DoubleClick(Find<QTableWidget>(*w_, "stikala"), row);
    QVERIFY(Shown().Domains[1].Switches[2]);
    QCOMPARE(Paleta()->item(row, 1)->background().color(), kNearLimit);
    QVERIFY2(Paleta()->item(row, 1)->toolTip().contains(QStringLiteral("upper limit")),
             qPrintable(Paleta()->item(row, 1)->toolTip()));
    // Turning the switch off removes the mark: the cell loses its brush and its tooltip.
    DoubleClick(Find<QTableWidget>(*w_, "stikala"), row);
    QVERIFY(!Shown().Domains[1].Switches[2]);
    QCOMPARE(Paleta()->item(row, 1)->background().style(), Qt::NoBrush);
    QVERIFY(Paleta()->item(row, 1)->toolTip().isEmpty());
    QVERIFY(w_->IsModified());
    // A header row steps nothing.
    Paleta()->setCurrentCell(0, 1);
    const Tspcmf copy = Shown();
    QTest::mouseClick(Button("ToolButton1"), Qt::LeftButton);
    QVERIFY(SameDomains(copy, Shown()));
  }

  void steppingTheFirstWeightGivesTheSecondDomainTheRemainder() {
    OpenExample();
    ShowFirst([](const Tspcmf& e) { return e.DomainCount == 2 && e.SpectrumCount == 1; });
    // The last parameter of a domain is its weight, so this row holds domain 1's weight.
    const int row = PaletteParamRow(Shown(), 1, ParamCount(Shown().Domains[1].type));
    Paleta()->setCurrentCell(row, 1);
    // Ten steps up on domain 1's weight. The check that follows expects the result to be above
    // 0.5.
    QTest::mouseClick(Button("ToolButton1"), Qt::LeftButton, Qt::ShiftModifier);
    const double d1 = Shown().Domains[1].AbsoluteWeight();
    QCOMPARE_GT(d1, 0.5);
    // Domain 2's weight is 1 minus domain 1's, within 1e-9. For example, 0.7 leaves 0.3.
    QVERIFY(std::abs(Shown().Domains[2].AbsoluteWeight() - (1 - d1)) < 1e-9);
    const int row2 = PaletteParamRow(Shown(), 2, ParamCount(Shown().Domains[2].type));
    // The remainder is shown with three decimals and no unit.
    QCOMPARE(Paleta()->item(row2, 1)->text(), WindowLocale().toString(1 - d1, 'f', 3));
  }

  void typingANumberIntoAnNsRowKeepsItWithItsUnit() {
    OpenExample();
    ShowFirst([](const Tspcmf& e) { return e.Domains[1].type == kIso; });
    const int row = PaletteParamRow(Shown(), 1, 2);  // tc [ns]
    // Setting an item's text goes through the window's cell-edit handling just as a commit does. A
    // valid number is kept as typed, with the unit added: "2" becomes "2 ns".
    Paleta()->item(row, 1)->setText(QStringLiteral("2"));
    QCOMPARE(Paleta()->item(row, 1)->text(), QStringLiteral("2 ns"));
    QCOMPARE(Shown().Domains[1].Values[2], 2.0);
    // Not a number: the cell shows the value again and nothing changes.
    Paleta()->item(row, 1)->setText(QStringLiteral("fast"));
    QCOMPARE(Shown().Domains[1].Values[2], 2.0);
    QCOMPARE(Paleta()->item(row, 1)->text(), WindowLocale().toString(2.0, 'f', 3) + " ns");
    // Typed on the keyboard and committed with Enter, as a user edits.
    Paleta()->setCurrentCell(row, 1);
    Paleta()->editItem(Paleta()->item(row, 1));
    QLineEdit* editor = nullptr;
    // The editor appears inside the viewport, so QTRY keeps looking until the delegate's QLineEdit
    // exists.
    QTRY_VERIFY((editor = Paleta()->viewport()->findChild<QLineEdit*>()) != nullptr);
    // Selecting everything makes the typed digits replace the current text rather than add to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("1.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(Shown().Domains[1].Values[2], 1.5);  // the grid commits after the key
    QCOMPARE(Paleta()->item(row, 1)->text(), QStringLiteral("1.5 ns"));
    // Below the last domain a typed text is cleared.
    Paleta()->item(90, 1)->setText(QStringLiteral("7"));
    QCOMPARE(Paleta()->item(90, 1)->text(), QString());
  }

  void theWindowGoesAwayWhileACellIsBeingEdited() {
    // The grid commits the open editor while it is destroyed, after the
    // window's own members.
    OpenExample();
    Paleta()->setCurrentCell(2, 1);
    Paleta()->editItem(Paleta()->item(2, 1));
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = Paleta()->viewport()->findChild<QLineEdit*>()) != nullptr);
    QTest::keyClicks(editor, QStringLiteral("3"));
    // Destroys the window while the editor is open and still holds "3". There is no check after
    // this line; the test passes as long as destruction completes. cleanup then finds w_ already
    // null.
    w_.reset();
  }

  void doubleClickingFitnessTwiceReturnsToItsType() {
    OpenExample();
    auto* fitness = Find<QLineEdit>(*w_, "fitness");
    auto* label = Find<QLabel>(*w_, "Label3");
    // The type is 0 or 1. Each double click sets it to (type + 1) % 2, so 0 → 1 → 0, and the label
    // follows, for example "(1):".
    const int type = Shown().FitnessType;
    QCOMPARE(label->text(), QStringLiteral("(%1):").arg(type));
    QTest::mouseDClick(fitness, Qt::LeftButton);
    QCOMPARE(Shown().FitnessType, (type + 1) % 2);
    QCOMPARE(label->text(), QStringLiteral("(%1):").arg((type + 1) % 2));
    QTest::mouseDClick(fitness, Qt::LeftButton);
    QCOMPARE(Shown().FitnessType, type);
    QCOMPARE(label->text(), QStringLiteral("(%1):").arg(type));
  }

  void threeSpectraFillThreeLinesOfImeSpektra() {
    // The two-spectrum experiment of the example gets iso1.dat in front.
    QFile file(Path(QStringLiteral("example.mtp")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    // The project file uses CRLF line endings. The spectrum count is followed on the next line by
    // the first spectrum's file name.
    const QByteArray two = "2\r\nmix_a.dat";
    QVERIFY(text.contains(two));
    // Raises the count to 3 and puts a new first spectrum, iso1.dat with its own line of values,
    // in front of mix_a.dat.
    text.replace(two, "3\r\niso1.dat\r\n3384.000 100.00 9.50000 0.000\r\nmix_a.dat");
    // Extends the S/N list to three entries, one for each spectrum now listed.
    text.replace("(S/N= 99, 99)", "(S/N= 99, 99, 99)");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();

    OpenExample();
    ShowFirst([](const Tspcmf& e) { return e.SpectrumCount == 3; });
    const QStringList lines = Find<QPlainTextEdit>(*w_, "ImeSpektra")->toPlainText().split('\n');
    // Three filled lines, one per spectrum in file order, followed by two empty lines.
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[0].startsWith(QStringLiteral("iso1.dat: ")));
    QVERIFY(lines[1].startsWith(QStringLiteral("mix_a.dat: ")));
    // The frequency is the aligned one, with six decimals.
    QVERIFY2(QRegularExpression(QStringLiteral("^mix_b.asc: Frequency \\[GHz\\]=9\\.4[78][0-9]{4}, "
                                               "Center field \\[G\\]=3380\\.000, Sweep \\[G\\]=80\\.00, "
                                               "Angle \\[Rad\\]=0\\.000$"))
                 .match(lines[2])
                 .hasMatch(),
             qPrintable(lines[2]));
    QCOMPARE(lines[3], QString());
    QCOMPARE(lines[4], QString());
    // With more than one component or experiment, the panel uses plural wording, unlike the "1
    // component - 1 experiment" shown at start.
    QCOMPARE(PanelText(*w_, 3), QStringLiteral("Current - 2 components - 3 experiments"));
    QCOMPARE(w_->spectrumView()->Shown().spectra, 3);
  }

  void theSwitchDoubleClickTogglesAndRecolours() {
    OpenExample();
    ShowFirst([](const Tspcmf& e) { return e.DomainCount == 2; });
    auto* stikala = Find<QTableWidget>(*w_, "stikala");
    const int row = PaletteParamRow(Shown(), 1, 1);
    const bool was = Shown().Domains[1].Switches[1];
    const QColor on = kSwitchOn, off = kSwitchOff;
    // The switch cell's colour follows the switch: kSwitchOn when it is set, kSwitchOff when it is
    // not.
    QCOMPARE(stikala->item(row, 0)->background().color(), was ? on : off);
    DoubleClick(stikala, row);
    QCOMPARE(Shown().Domains[1].Switches[1], !was);
    QCOMPARE(stikala->item(row, 0)->background().color(), was ? off : on);
    // Header and empty rows keep the button face.
    QCOMPARE(stikala->item(0, 0)->background().color(), kButtonFace);
    QCOMPARE(stikala->item(80, 0)->background().color(), kButtonFace);
    // The last domain's weight stays off: it takes what the others leave.
    const int last_weight = PaletteParamRow(Shown(), 2, ParamCount(Shown().Domains[2].type));
    // Double clicking the last domain's weight row must leave its switch off.
    DoubleClick(stikala, last_weight);
    QVERIFY(!Shown().Domains[2].Switches[ParamCount(Shown().Domains[2].type)]);
  }

  void theCheckButtonsRedrawTheSpectrumArea() {
    OpenExample();
    ShowFirst([](const Tspcmf& e) { return e.DomainCount == 2; });
    SpectrumView* view = w_->spectrumView();
    // The spectrum area is kept the same height as the paleta grid.
    QCOMPARE(view->height(), Paleta()->height());
    // Counts the pixels of the grabbed view that equal the colour exactly. Blended edge pixels do
    // not count, so only a drawn curve gives a non-zero result.
    auto count = [&](const QColor& colour) {
      const QImage image = view->grab().toImage();
      int n = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
      return n;
    };
    QCOMPARE(count(kBackground) > 0, true);
    QCOMPARE(count(kExperimental) > 0, true);
    // Domain 2's curve and the difference curve are absent until their buttons are checked.
    QCOMPARE(count(DomainColour(2)), 0);
    QCOMPARE(count(kDifference), 0);
    Find<QToolButton>(*w_, "domene")->click();
    QCOMPARE_GT(count(DomainColour(2)), 0);
    Find<QToolButton>(*w_, "razlika")->click();
    QCOMPARE_GT(count(kDifference), 0);
    Find<QToolButton>(*w_, "showintegral")->click();
    QCOMPARE_GT(count(kExperimentalIntegral), 0);
    // After the three clicks, all three layers are on in the view's own flags as well as in the
    // picture.
    QVERIFY(view->Layers().domains && view->Layers().difference && view->Layers().integral);
    Find<QToolButton>(*w_, "domene")->click();
    QCOMPARE(count(DomainColour(2)), 0);
  }

  void theTwoGridsScrollTogether() {
    OpenExample();
    auto* stikala = Find<QTableWidget>(*w_, "stikala");
    // Scrolling either grid moves the other to the same value, in both directions.
    Paleta()->verticalScrollBar()->setValue(12);
    QCOMPARE(stikala->verticalScrollBar()->value(), 12);
    stikala->verticalScrollBar()->setValue(3);
    QCOMPARE(Paleta()->verticalScrollBar()->value(), 3);
  }

  void localOptimizationNeedsShiftAndDso() {
    OpenExample();
    const Tspcmf before = Shown();
    // A click without Shift must not start a fit.
    QTest::mouseClick(Button("las"), Qt::LeftButton);
    QVERIFY(SameDomains(before, Shown()));
    // ToolButton11 sets OptimizerKind to 1. With that kind, even a Shift click changes no domain
    // and leaves the project unmodified.
    Find<QToolButton>(*w_, "ToolButton11")->click();
    QCOMPARE(P().vreca.settings.OptimizerKind, 1);
    QTest::mouseClick(Button("las"), Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(SameDomains(before, Shown()));
    QVERIFY(!w_->IsModified());
  }

  void localOptimizationFitsAndCanBeStopped() {
    OpenExample();
    // From experiment 1, prejsnji wraps to the last one, which has the highest Fitness after the
    // sort on opening.
    Find<QToolButton>(*w_, "prejsnji")->click();  // the worst fit has most to gain
    const float before = Shown().Fitness;
    int steps_seen = 0, stopped_at = 0;
    QString panel2, panel4, las_text;
    // Called on each reported fit step with the running step count. It records the panels and the
    // las caption while the fit is still running, since by the time the click returns they have
    // been reset.
    w_->on_fit_step = [&](int steps, double) {
      steps_seen = steps;
      panel2 = PanelText(*w_, 2);
      panel4 = PanelText(*w_, 4);
      las_text = Button("las")->text();
      // A shrink counts several steps at once: stop at the first past 30.
      if (steps >= 30 && stopped_at == 0) {
        stopped_at = steps;
        // Escape stops the fit. steps_seen matching stopped_at afterwards proves that no further
        // step was reported after the stop.
        QTest::keyClick(w_.get(), Qt::Key_Escape);
      }
    };
    // The checks after this line rely on the fit having ended by the time the Shift click returns.
    QTest::mouseClick(Button("las"), Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(stopped_at >= 30);
    QCOMPARE(steps_seen, stopped_at);
    QCOMPARE(panel2, QStringLiteral("1 optimizing"));
    QVERIFY(panel4.startsWith(QStringLiteral("Local Optimization !")));
    QCOMPARE(las_text, QStringLiteral("Stop"));
    // Stopping early must still leave a Fitness no worse than before, and the field shows it in
    // the same four-digit format as on opening.
    QCOMPARE_LE(Shown().Fitness, before);
    QCOMPARE(Find<QLineEdit>(*w_, "fitness")->text(), WindowLocale().toString(double(Shown().Fitness), 'g', 4));
    // Once the fit ends, the panels and the las caption go back to their idle texts.
    QCOMPARE(PanelText(*w_, 2), QStringLiteral("0 optimizing"));
    QCOMPARE(PanelText(*w_, 4), QStringLiteral("No messages"));
    QCOMPARE(Button("las")->text(), QStringLiteral("Local Optimization"));
    QVERIFY(w_->spectrumView()->Shown().buffers == w_->session().buffers.get());
    QVERIFY(w_->IsModified());
    // The las button says Stop while the fit runs, and stops it.
    w_->on_fit_step = [&](int steps, double) {
      steps_seen = steps;
      if (steps >= 12 && stopped_at == 0) {
        stopped_at = steps;
        // Pressing las while it reads Stop ends the fit, the same as Escape.
        Button("las")->Press();
      }
    };
    stopped_at = 0;
    QTest::mouseClick(Button("las"), Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(stopped_at >= 12);
    QCOMPARE(steps_seen, stopped_at);
    QCOMPARE(Button("las")->text(), QStringLiteral("Local Optimization"));
  }

  void saveWritesTheProjectAndResultFilesAndKeepsTheShownExperiment() {
    OpenExample();
    // Two steps from experiment 1 show experiment 3, which must still be shown after saving.
    Find<QToolButton>(*w_, "naslednji")->click();
    Find<QToolButton>(*w_, "naslednji")->click();
    answers_.save_name = Path(QStringLiteral("saved"));
    QTest::mouseClick(Button("shrani"), Qt::LeftButton);
    QCOMPARE(answers_.errors, QStringList());
    QCOMPARE(answers_.save_filter, kSaveFilter);
    // ".mtp" is added to a name given without an extension.
    QVERIFY(QFile::exists(Path(QStringLiteral("saved.mtp"))));
    // The result files go into the project's results folder, not among
    // the spectra.
    for (int i = 1; i <= P().ExperimentCount; ++i) {
      const QString name = QString::fromStdString(ResultFileName(P().Experiment(i)));
      // Each experiment's result file goes into a folder named after the project,
      // "saved_results/", and not next to the project file.
      QVERIFY(QFile::exists(Path(QStringLiteral("saved_results/") + name)));
      QVERIFY(!QFile::exists(Path(name)));
    }
    QCOMPARE(P().CurrentExperiment, 3);
    QCOMPARE(Find<QLineEdit>(*w_, "stevilka")->text(), QStringLiteral("3"));
    QCOMPARE(PanelText(*w_, 4), QStringLiteral("No messages"));
    QVERIFY(w_->windowTitle().contains(QStringLiteral("saved.mtp")));
    // A folder that does not exist: the error is shown, nothing is written
    // and the project keeps its file name.
    answers_.save_name = Path(QStringLiteral("missing/elsewhere.mtp"));
    QTest::mouseClick(Button("shrani"), Qt::LeftButton);
    QCOMPARE(answers_.errors.size(), 1);
    QVERIFY2(answers_.errors.front().contains(QStringLiteral("elsewhere.mtp")), qPrintable(answers_.errors.front()));
    QVERIFY(!QFile::exists(Path(QStringLiteral("missing/elsewhere.mtp"))));
    QVERIFY(w_->windowTitle().contains(QStringLiteral("saved.mtp")));
    QCOMPARE(P().CurrentExperiment, 3);
    QCOMPARE(PanelText(*w_, 4), QStringLiteral("No messages"));
    // The saved project opens again.
    QVERIFY(w_->OpenProjectFile(Path(QStringLiteral("saved.mtp"))));
    QCOMPARE(P().ExperimentCount, 8);
  }

  void shiftSaveWritesTheCurrentResultFileOnly() {
    OpenExample();
    // The results folder is named after the project, "example_results/". A fresh copy has no
    // result file there yet.
    const QString result = Path(QStringLiteral("example_results/") + QString::fromStdString(ResultFileName(Shown())));
    QVERIFY(!QFile::exists(result));
    // Shift saves only the shown experiment's result file.
    QTest::mouseClick(Button("shrani"), Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(QFile::exists(result));
    QVERIFY(QFile::remove(result));
    // SpeedButton1 writes the same result file again.
    QTest::mouseClick(Button("SpeedButton1"), Qt::LeftButton);
    QVERIFY(QFile::exists(result));
    QCOMPARE(PanelText(*w_, 4), QStringLiteral("No messages"));
  }

  void aFileThatCannotBeReadIsReportedAndLeavesTheProject() {
    OpenExample();
    Find<QToolButton>(*w_, "naslednji")->click();
    QFile bad(Path(QStringLiteral("bad.mtp")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("Tensors:\r\n2.0088 2.0061 two\r\n");
    bad.close();
    QVERIFY(!w_->OpenProjectFile(Path(QStringLiteral("bad.mtp"))));
    QCOMPARE(answers_.errors.size(), 1);
    QVERIFY2(answers_.errors.front().contains(QStringLiteral("bad.mtp:2:")), qPrintable(answers_.errors.front()));
    // A failed open leaves the project that was already loaded in place, including the shown
    // experiment and the title.
    QCOMPARE(P().ExperimentCount, 8);
    QCOMPARE(P().CurrentExperiment, 2);
    QVERIFY(w_->windowTitle().contains(QStringLiteral("example.mtp")));
    // A missing spectral file is reported the same way.
    QVERIFY(QFile::remove(Path(QStringLiteral("trp1.spc"))));
    QVERIFY(!w_->OpenProjectFile(Path(QStringLiteral("example.mtp"))));
    QCOMPARE(answers_.errors.size(), 2);
    QVERIFY2(answers_.errors.back().contains(QStringLiteral("trp1.spc")), qPrintable(answers_.errors.back()));
    QCOMPARE(P().ExperimentCount, 8);
  }

  void droppingAProjectOnTheWindowOpensIt() {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("example.mtp")))});
    // The drag must be accepted on entry, or the drop would not follow.
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w_.get(), &drop);
    // QTRY waits, because the open may finish after sendEvent returns.
    QTRY_COMPARE(P().ExperimentCount, 8);
    QVERIFY(w_->windowTitle().contains(QStringLiteral("example.mtp")));
    // Other files are not taken.
    QMimeData other;
    // A file that is not a project, here a spectrum, is refused at drag entry.
    other.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("iso1.dat")))});
    QDragEnterEvent refused(QPoint(400, 300), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w_.get(), &refused);
    QVERIFY(!refused.isAccepted());
  }

  void closingWithUnsavedChangesAsksFirst() {
    OpenExample();
    // Without changes, closing does not ask at all.
    QVERIFY(w_->close());
    QCOMPARE(answers_.unsaved_asked, 0);
    w_->show();
    // Switching the fitness type marks the project modified, so the next close has to ask.
    QTest::mouseDClick(Find<QLineEdit>(*w_, "fitness"), Qt::LeftButton);
    // Cancel keeps the window open and visible; Discard then lets it close.
    answers_.unsaved = UnsavedAnswer::Cancel;
    QVERIFY(!w_->close());
    QCOMPARE(answers_.unsaved_asked, 1);
    QVERIFY(w_->isVisible());
    answers_.unsaved = UnsavedAnswer::Discard;
    QVERIFY(w_->close());
  }

  void theLinkAnswersInsideTheWindow() {
    QTcpServer replies;
    // Port 0 lets the system choose a free port. The window is pointed at that port to send its
    // replies.
    QVERIFY(replies.listen(QHostAddress::LocalHost, 0));
    Answers a;
    WindowOptions o = TestOptions(a, true);
    o.link_options.reply_host = QStringLiteral("127.0.0.1");
    o.link_options.reply_port = replies.serverPort();
    MainWindow w(o);
    QCOMPARE(PanelText(w, 4), QStringLiteral("No messages"));
    a.open_name = Path(QStringLiteral("example.mtp"));
    Find<QToolButton>(w, "obstojeci")->click();
    QTcpSocket requester;
    requester.connectToHost(QHostAddress::LocalHost, w.link()->RequestPort());
    QVERIFY(requester.waitForConnected(5000));
    // A request over the link changes the BB count and starts an optimization, shown in panels 1
    // and 2.
    requester.write("Nbb=2");
    QTRY_COMPARE(PanelText(w, 1), QStringLiteral("2 BB"));
    QTRY_COMPARE(PanelText(w, 2), QStringLiteral("1 optimizing"));
    // The window must connect back to the reply server.
    QTRY_VERIFY(replies.hasPendingConnections() || replies.waitForNewConnection(100));

    // Optimized parameters for experiment 2 while experiment 5 is shown
    // make experiment 2 the shown one, with the delivered value.
    for (int i = 0; i < 4; ++i) Find<QToolButton>(w, "naslednji")->click();
    QCOMPARE(w.session().project.CurrentExperiment, 5);
    QTcpSocket sender;
    sender.connectToHost(QHostAddress::LocalHost, w.link()->ParametersPort());
    QVERIFY(sender.waitForConnected(5000));
    // The message is terminated with CRLF. It carries the value 0.5 for experiment 2.
    sender.write((link_test::OptimizedMessage(w.session().project, 2, 0.5, 2) + "\r\n").c_str());
    // The delivered parameters switch the shown experiment to 2 and redraw the spectrum area with
    // that experiment's spectra.
    QTRY_COMPARE(Find<QLineEdit>(w, "stevilka")->text(), QStringLiteral("2"));
    QCOMPARE(w.session().project.Experiment(2).Domains[1].Values[2], 0.5);
    QVERIFY(w.IsModified());
    QCOMPARE(w.spectrumView()->Shown().spectra, w.session().project.Experiment(2).SpectrumCount);
  }

  void aPortInUseIsNamedAndTheWindowStillWorks() {
    QTcpServer blocker;
    QVERIFY(blocker.listen(QHostAddress::LocalHost, 0));
    Answers a;
    WindowOptions o = TestOptions(a, true);
    // The request port is already taken by blocker. Panel 4 must name that port, and projects must
    // still open.
    o.link_options.request_port = blocker.serverPort();
    MainWindow w(o);
    QVERIFY2(PanelText(w, 4).contains(QString::number(blocker.serverPort())), qPrintable(PanelText(w, 4)));
    QVERIFY(w.OpenProjectFile(Path(QStringLiteral("example.mtp"))));
    QCOMPARE(w.session().project.ExperimentCount, 8);
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
