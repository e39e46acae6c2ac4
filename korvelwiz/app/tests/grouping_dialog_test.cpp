// The grouping dialog on its own and through the window's `nov` and the
// double click on `ImeSpektra`, with the file dialog answered by the test.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>

#include "grouping_dialog.h"
#include "project/mtp_reader.h"
#include "window_fixture.h"

using namespace korvel;
using namespace korvel::app;
using namespace korvel::app::testing;

namespace {

// Runs `drive` once `dialog` is up (events processed before it shows, as
// during a save, do not run it early).
void WhenShown(QWidget* dialog, std::function<void()> drive) {
  // The timer is parented to the dialog, so it dies with the dialog if the dialog never shows.
  // Clicking nov blocks inside the dialog's own event loop, and this timer fires inside that loop
  // every 10 ms.
  auto* timer = new QTimer(dialog);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, drive = std::move(drive)] {
    // Earlier ticks do nothing while the dialog is hidden; the first visible tick stops the timer
    // and schedules its deletion before driving, so drive runs at most once.
    if (!dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    drive();
  });
  timer->start();
}

// Creates the item first if the cell has none, because setText needs an existing item.
void SetCell(QTableWidget* t, int row, int column, const QString& text) {
  if (!t->item(row, column)) t->setItem(row, column, new QTableWidgetItem);
  t->item(row, column)->setText(text);
}

}  // namespace

// Each test either drives TMultipleGroups directly or opens it through a MainWindow. The file
// dialog is replaced by answers_, and the example files are copied into a temporary directory.
class GroupingDialogTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // This is a FIFO queue: each file dialog call removes the front entry.
  QList<QStringList> answers_;  // what the file dialog returns, in turn

  QString File(const char* name) const { return dir_.filePath(QLatin1String(name)); }
  // With no queued answer the file dialog returns an empty list, which acts as a cancelled choice.
  void Prepare(TMultipleGroups& d) {
    d.program_folder = QStringLiteral(KORVEL_DEFAULTS_DIR);
    d.choose_files = [this](QWidget*, const QString&, bool) {
      return answers_.isEmpty() ? QStringList() : answers_.takeFirst();
    };
  }
  // Chooses `files` for spectrum position `row` (0-based).
  void Add(TMultipleGroups& d, int row, const QStringList& files) {
    Find<QTableWidget>(d, "datoteke")->setCurrentCell(row, 0);
    answers_ << files;
    QTest::mouseClick(Find<QPushButton>(d, "Button1"), Qt::LeftButton);
  }
  // Four spectra for position 0; with 20 copies this makes 4 × 20 = 80 experiments.
  QStringList FourSets() const {
    return {File("iso1.dat"), File("mem1.dat"), File("mix_a.dat"), File("mes1.dat")};
  }

 private slots:
  // Removes the example's two project files, so only the spectra and defaults stay in the
  // directory.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    CopyExample(dir_.path());
    QFile::remove(File("example.mtp"));
    QFile::remove(File("truth.mtp"));
  }

  // Checks the initial values, the enabled state of the groups and kMem as the checked type in
  // every group. Moving TrackBar1 to 3 sets Label10 to "N=3" and enables groups 1 to 3, leaving
  // group 4 disabled.
  void startsWithEveryControlAsListed() {
    TMultipleGroups d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Grouping of files within multiple"));
    QCOMPARE(Find<QLineEdit>(d, "NCopies")->text(), QStringLiteral("20"));
    QCOMPARE(Find<QCheckBox>(d, "CopiesCreated")->text(), QStringLiteral("copies created in original MTP"));
    QCOMPARE(Find<QLineEdit>(d, "Nmultiple")->text(), QStringLiteral("1"));
    QVERIFY(!Find<QPushButton>(d, "OKBtn")->isEnabled());
    QCOMPARE(Find<QPushButton>(d, "Button1")->text(), QStringLiteral("Add spectra"));
    QCOMPARE(Find<QPushButton>(d, "CancelBtn")->text(), QStringLiteral("Cancel"));
    auto* k = Find<QTableWidget>(d, "kvalifikatorji");
    QCOMPARE(k->item(0, 0)->text(), QStringLiteral("    Bc [G]"));
    QCOMPARE(k->item(0, 3)->text(), QStringLiteral("Angle [Rad]"));
    QCOMPARE(k->currentRow(), 1);
    for (int c = 1; c <= 5; ++c) {
      auto* box = Find<QGroupBox>(d, qPrintable(QStringLiteral("RadioGroup%1").arg(c)));
      QCOMPARE(box->title(), QStringLiteral(" %1 ").arg(c));
      QCOMPARE(box->isEnabled(), c == 1);
      QCOMPARE(box->findChild<QButtonGroup*>()->checkedId(), int(kMem));
    }
    Find<QSlider>(d, "TrackBar1")->setValue(3);
    QCOMPARE(Find<QLabel>(d, "Label10")->text(), QStringLiteral("N=3"));
    QVERIFY(Find<QGroupBox>(d, "RadioGroup3")->isEnabled());
    QVERIFY(!Find<QGroupBox>(d, "RadioGroup4")->isEnabled());
  }

  // Position 0 gets three files and position 1 gets two; the unequal counts keep OK disabled and
  // show the warning dialog.
  void unequalFileCountsDisableOkAndWarn() {
    TMultipleGroups d;
    Prepare(d);
    Find<QLineEdit>(d, "Nmultiple")->setText(QStringLiteral("2"));
    Add(d, 0, {File("iso1.dat"), File("mem1.dat"), File("mix_a.dat")});
    QVERIFY(!Find<QPushButton>(d, "OKBtn")->isEnabled());  // position 2 has none yet
    Add(d, 1, {File("iso2.asc"), File("mix_b.asc")});
    QVERIFY(!Find<QPushButton>(d, "OKBtn")->isEnabled());
    QVERIFY(d.warning()->isVisible());
    QCOMPARE(d.warning()->windowTitle(), QStringLiteral("Dialog"));
    QVERIFY(d.warning()->findChild<QLabel*>()->text() == kWarningText);
    // "Add spectra again" chooses for the same position once more.
    answers_ << QStringList{File("iso2.asc"), File("mix_b.asc"), File("memlle.asc")};
    // "Again" re-chooses for position 1 with three files; the counts now match, so the warning
    // closes and OK becomes enabled.
    QTest::mouseClick(d.warning()->again(), Qt::LeftButton);
    QVERIFY(!d.warning()->isVisible());
    QVERIFY(Find<QPushButton>(d, "OKBtn")->isEnabled());
    QVERIFY(QFile::exists(File("def_par2.mtp")));  // copied beside the spectra
    // Fewer joined spectra drop the files of the positions above.
    Find<QLineEdit>(d, "Nmultiple")->setText(QStringLiteral("1"));
    QVERIFY(Find<QTableWidget>(d, "datoteke")->item(1, 0)->text().isEmpty());
    QCOMPARE(int(d.Request().files.size()), 1);
  }

  // With CopiesCreated each of the four files becomes 20 experiments. Group numbers follow (i - 1)
  // / 20 + 1, so experiments 1..20 are group 1, 21 is group 2, and 80 is group 4. A finite Fitness
  // for experiment 1 shows it was simulated.
  void newProjectWithCopiesCreatedHasEightyExperimentsInFourGroups() {
    Answers a;
    MainWindow w(TestOptions(a));
    Prepare(*w.groupingDialog());
    WhenShown(w.groupingDialog(), [&] {
      TMultipleGroups& d = *w.groupingDialog();
      Add(d, 0, FourSets());
      Find<QCheckBox>(d, "CopiesCreated")->setChecked(true);
      QTest::mouseClick(Find<QPushButton>(d, "OKBtn"), Qt::LeftButton);
    });
    QTest::mouseClick(Find<QToolButton>(w, "nov"), Qt::LeftButton);
    QVERIFY2(a.errors.isEmpty(), qPrintable(a.errors.join('\n')));
    const Project& p = w.session().project;
    QCOMPARE(p.ExperimentCount, 80);
    for (int i = 1; i <= 80; ++i) QCOMPARE(p.Experiment(i).GroupNumber, (i - 1) / 20 + 1);
    QVERIFY(std::isfinite(p.Experiment(1).Fitness));
    QVERIFY(!Find<QPlainTextEdit>(w, "ImeSpektra")->toPlainText().isEmpty());
  }

  // Without CopiesCreated only the four experiments are made; the copy count of 20 is written to
  // the saved file instead, as CRLF-separated lines.
  void newProjectWithoutCopiesCreatedDeclaresThemInTheSavedFile() {
    Answers a;
    MainWindow w(TestOptions(a));
    Prepare(*w.groupingDialog());
    WhenShown(w.groupingDialog(), [&] {
      TMultipleGroups& d = *w.groupingDialog();
      Add(d, 0, FourSets());
      QTest::mouseClick(Find<QPushButton>(d, "OKBtn"), Qt::LeftButton);
    });
    QTest::mouseClick(Find<QToolButton>(w, "nov"), Qt::LeftButton);
    QCOMPARE(w.session().project.ExperimentCount, 4);
    QVERIFY(w.SaveProjectFile(File("declared.mtp")));
    QFile f(File("declared.mtp"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("Number of copies:\r\n20\r\n"));
  }

  // A text file of two spectra: the column choice makes one experiment per
  // column, and the empty conditions grid takes what the files record.
  void aColumnChoiceMakesAnExperimentPerColumnWithTheFilesConditions() {
    {
      QFile f(File("two.txt"));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("field_mT\tA\tB\n");
      for (int k = 0; k < 256; ++k) {
        // k runs 0..255, so b goes from 335.000 to 345.000; column B is twice column A.
        const double b = 335.0 + 10.0 * k / 255, x = (b - 340.0) / 0.2;
        const double y = -2 * x / ((1 + x * x) * (1 + x * x));
        f.write(QStringLiteral("%1\t%2\t%3\n").arg(b, 0, 'f', 3).arg(y, 0, 'f', 6).arg(2 * y, 0, 'f', 6).toLatin1());
      }
    }
    Answers a;
    MainWindow w(TestOptions(a));
    Prepare(*w.groupingDialog());
    WhenShown(w.groupingDialog(), [&] {
      TMultipleGroups& d = *w.groupingDialog();
      Add(d, 0, {File("two.txt")});
      Find<QLineEdit>(d, "stolpec")->setText(QStringLiteral("all"));
      QTest::mouseClick(Find<QPushButton>(d, "OKBtn"), Qt::LeftButton);
    });
    QTest::mouseClick(Find<QToolButton>(w, "nov"), Qt::LeftButton);
    const Project& p = w.session().project;
    QCOMPARE(p.ExperimentCount, 2);
    // The spectra are named by source file and column header: two_A.dat for column A and two_B.dat
    // for column B.
    QCOMPARE(QString::fromStdString(p.Experiment(1).Spectra[1].FileName), QStringLiteral("two_A.dat"));
    QCOMPARE(QString::fromStdString(p.Experiment(2).Spectra[1].FileName), QStringLiteral("two_B.dat"));
    for (int e = 1; e <= 2; ++e) {
      // Fields are in gauss: a 335..345 mT span gives a centre of 340 mT = 3400 G and a sweep of
      // 10 mT = 100 G.
      QCOMPARE(p.Experiment(e).Spectra[1].CenterField, 3400.0);  // 335..345 mT
      QCOMPARE(p.Experiment(e).Spectra[1].Sweep, 100.0);
    }
  }

  // Centre 3320, sweep 100 and frequency 9.5 go into row 1, together with an angle that cannot be
  // read as a number. The check expects the centre moved to 3389.83 within 0.005, the sweep kept
  // at 100 and the angle set to 0.
  void frequencyOutsideTheSweepMovesTheCentreField() {
    Answers a;
    MainWindow w(TestOptions(a));
    Prepare(*w.groupingDialog());
    WhenShown(w.groupingDialog(), [&] {
      TMultipleGroups& d = *w.groupingDialog();
      Add(d, 0, {File("mem1.dat")});
      auto* k = Find<QTableWidget>(d, "kvalifikatorji");
      SetCell(k, 1, 0, QStringLiteral("3320"));
      SetCell(k, 1, 1, QStringLiteral("100"));
      SetCell(k, 1, 2, QStringLiteral("9.5"));
      SetCell(k, 1, 3, QStringLiteral("not a number"));
      QTest::mouseClick(Find<QPushButton>(d, "OKBtn"), Qt::LeftButton);
    });
    QTest::mouseClick(Find<QToolButton>(w, "nov"), Qt::LeftButton);
    const Tspcsf& s = w.session().project.Experiment(1).Spectra[1];
    QVERIFY(qAbs(s.CenterField - 3389.83) < 0.005);
    QCOMPARE(s.Sweep, 100.0);
    QCOMPARE(s.Angle, 0.0);
  }

  // The first nov leaves a modified project with no file name. The second nov must ask exactly
  // once, save it under first.mtp, and leave def_par2.mtp byte-for-byte unchanged.
  void anUnsavedNewProjectIsSavedUnderANameAskedForBeforeAnotherOpens() {
    Answers a;
    MainWindow w(TestOptions(a));
    Prepare(*w.groupingDialog());
    WhenShown(w.groupingDialog(), [&] {
      TMultipleGroups& d = *w.groupingDialog();
      Add(d, 0, {File("mem1.dat")});
      QTest::mouseClick(Find<QPushButton>(d, "OKBtn"), Qt::LeftButton);
    });
    QTest::mouseClick(Find<QToolButton>(w, "nov"), Qt::LeftButton);
    QVERIFY(w.IsModified());
    QVERIFY(w.session().project.MtpFileName.empty());
    a.unsaved = UnsavedAnswer::Save;
    a.save_name = File("first.mtp");
    // Reads the defaults file before the second nov, so the comparison below catches any write to
    // it.
    const QByteArray defaults = [&] {
      QFile f(File("def_par2.mtp"));
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    WhenShown(w.groupingDialog(), [&] {
      TMultipleGroups& d = *w.groupingDialog();
      Add(d, 0, {File("iso1.dat")});
      QTest::mouseClick(Find<QPushButton>(d, "OKBtn"), Qt::LeftButton);
    });
    QTest::mouseClick(Find<QToolButton>(w, "nov"), Qt::LeftButton);
    QCOMPARE(a.unsaved_asked, 1);
    QVERIFY(QFile::exists(File("first.mtp")));
    QFile f(File("def_par2.mtp"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), defaults);  // the defaults file is never the project's file
    QCOMPARE(w.session().project.Experiment(1).Spectra[1].FileName, std::string("iso1.dat"));
  }

  // Four files with 60 copies would give 4 × 60 = 240 experiments, more than 200. The request is
  // refused with one error that names the count, and no project is made.
  void moreThan200ExperimentsAreRefusedWithTheCount() {
    Answers a;
    MainWindow w(TestOptions(a));
    Prepare(*w.groupingDialog());
    WhenShown(w.groupingDialog(), [&] {
      TMultipleGroups& d = *w.groupingDialog();
      Add(d, 0, FourSets());
      Find<QLineEdit>(d, "NCopies")->setText(QStringLiteral("60"));
      QTest::mouseClick(Find<QPushButton>(d, "OKBtn"), Qt::LeftButton);
    });
    QTest::mouseClick(Find<QToolButton>(w, "nov"), Qt::LeftButton);
    QCOMPARE(a.errors.size(), 1);
    QVERIFY2(a.errors[0].contains(QStringLiteral("would make 240 experiments")), qPrintable(a.errors[0]));
    QCOMPARE(w.session().project.ExperimentCount, 0);
  }

  // A double-click on ImeSpektra opens the dialog in edit mode: NCopies hidden, OK enabled and the
  // current file listed. Changing Iso to Mem with N = 2 keeps Values[2] and Values[3], takes
  // Values[1] from the Mem defaults at index 0, and splits the weight 0.5 and 0.5.
  void editingRetypesIsoToMemAndAddsASecondDomainAtHalfWeight() {
    Answers a;
    MainWindow w(TestOptions(a));
    Prepare(*w.groupingDialog());
    WhenShown(w.groupingDialog(), [&] {
      TMultipleGroups& d = *w.groupingDialog();
      Add(d, 0, {File("iso1.dat")});
      Find<QGroupBox>(d, "RadioGroup1")->findChild<QButtonGroup*>()->button(kIso)->setChecked(true);
      QTest::mouseClick(Find<QPushButton>(d, "OKBtn"), Qt::LeftButton);
    });
    QTest::mouseClick(Find<QToolButton>(w, "nov"), Qt::LeftButton);
    Project& p = w.session().project;
    Domain& iso = p.Experiment(1).Domains[1];
    QCOMPARE(int(iso.type), int(kIso));
    iso.Values[2] = 0.42;  // tc
    iso.Values[3] = 0.77;  // W
    // Records which experiment is current, since the edit applies to that experiment.
    const int shown = p.CurrentExperiment;

    auto* ime = Find<QPlainTextEdit>(w, "ImeSpektra");
    WhenShown(w.groupingDialog(), [&] {
      TMultipleGroups& d = *w.groupingDialog();
      QVERIFY(!Find<QLineEdit>(d, "NCopies")->isVisible());
      QVERIFY(Find<QPushButton>(d, "OKBtn")->isEnabled());
      QCOMPARE(Find<QTableWidget>(d, "datoteke")->item(0, 0)->text(), QStringLiteral("iso1.dat"));
      Find<QGroupBox>(d, "RadioGroup1")->findChild<QButtonGroup*>()->button(kMem)->setChecked(true);
      Find<QSlider>(d, "TrackBar1")->setValue(2);
      QTest::mouseClick(Find<QPushButton>(d, "OKBtn"), Qt::LeftButton);
    });
    QTest::mouseDClick(ime->viewport(), Qt::LeftButton);
    const Tspcmf& e = p.Experiment(shown);
    QCOMPARE(e.DomainCount, 2);
    QCOMPARE(int(e.Domains[1].type), int(kMem));
    QCOMPARE(e.Domains[1].Values[2], 0.42);
    QCOMPARE(e.Domains[1].Values[3], 0.77);
    QCOMPARE(e.Domains[1].Values[1], p.DefaultValues[kMem][0]);
    QVERIFY(qAbs(e.Domains[1].AbsoluteWeight() - 0.5) < 1e-9);
    QVERIFY(qAbs(e.Domains[2].AbsoluteWeight() - 0.5) < 1e-9);
    // isVisibleTo is used because the dialog itself is closed by now. After the edit the dialog is
    // back in new-project form: NCopies shown and OK disabled.
    QVERIFY(Find<QLineEdit>(*w.groupingDialog(), "NCopies")->isVisibleTo(w.groupingDialog()));
    QVERIFY(!Find<QPushButton>(*w.groupingDialog(), "OKBtn")->isEnabled());
  }
};

// QTEST_MAIN supplies the QApplication that the widgets need and runs every private slot as a
// test.
QTEST_MAIN(GroupingDialogTest)
#include "grouping_dialog_test.moc"
