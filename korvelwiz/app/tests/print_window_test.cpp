// The window's printout and picture: the print setup dialog's controls by
// name, ToolButton8 printing through the print dialog seam into a PDF, and
// the spectrum area's "Save picture" action.
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include "print_setup_dialog.h"
#include "window_fixture.h"

using namespace korvel;
using namespace korvel::app;
using namespace korvel::app::testing;

namespace {

// Runs pdfinfo and reads the number after "Pages:". For example, "Pages:          2" gives mid(6)
// → "          2" → 2. The result is -1 when no such line is printed, including when the tool
// cannot be run.
int PdfPages(const QString& path) {
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {path});
  info.waitForFinished();
  for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
  return -1;
}

}  // namespace

// Like the main window tests, but the print setup dialog and printer choice are answered by test
// code, and the pages go to a PDF in the slot's temporary folder.
class PrintWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  Answers answers_;
  std::unique_ptr<MainWindow> w_;
  // What the print setup seam does: set the controls, then OK or Cancel.
  std::function<bool(TOKBottomDlg&)> setup_;
  QString pdf_;          // where the printer seam sends the pages
  // Counts calls to the printer seam; reset to zero before each test.
  int printer_asked_ = 0;

  QString Path(const QString& name) const { return dir_->filePath(name); }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    CopyExample(dir_->path());
    answers_ = {};
    printer_asked_ = 0;
    pdf_ = Path(QStringLiteral("printed.pdf"));
    WindowOptions o = TestOptions(answers_);
    // Every dialog run through the seam is handed to setup_ as the print setup dialog. setup_
    // returning true stands for OK, false for Cancel.
    o.seams.run_dialog = [this](QWidget*, QDialog& dialog) { return setup_(static_cast<TOKBottomDlg&>(dialog)); };
    // Sends the output to pdf_ as a PDF and answers true, as if a printer had been chosen.
    o.seams.choose_printer = [this](QWidget*, QPrinter& printer) {
      ++printer_asked_;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf_);
      return true;
    };
    w_ = std::make_unique<MainWindow>(o);
    w_->show();  // shortcuts need a shown window
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    // Every test starts with the example open and its best experiment shown.
    QVERIFY(w_->OpenProjectFile(Path(QStringLiteral("example.mtp"))));
  }
  void cleanup() { w_.reset(); }

  void setupDialogHasItsControlsWhereTheyBelong() {
    TOKBottomDlg& d = *w_->printSetup();
    QCOMPARE(d.objectName(), QStringLiteral("OKBottomDlg"));
    QCOMPARE(d.windowTitle(), QStringLiteral("Print setup"));
    QCOMPARE(d.size(), QSize(355, 283));
    QCOMPARE(Find<QFrame>(d, "Bevel1")->geometry(), QRect(10, 10, 335, 215));
    QCOMPARE(Find<QPushButton>(d, "OKBtn")->geometry(), QRect(81, 238, 93, 30));
    QVERIFY(Find<QPushButton>(d, "OKBtn")->isDefault());
    QCOMPARE(Find<QPushButton>(d, "CancelBtn")->text(), QStringLiteral("Cancel"));
    QCOMPARE(Find<QCheckBox>(d, "CheckBox1")->text(), QStringLiteral("Print KORVEL system constants"));
    QCOMPARE(Find<QCheckBox>(d, "CheckBox1")->geometry(), QRect(48, 32, 281, 17));
    QCOMPARE(Find<QCheckBox>(d, "CheckBox2")->text(), QStringLiteral("Print spectral components"));
    QCOMPARE(Find<QCheckBox>(d, "CheckBox2")->geometry(), QRect(48, 64, 233, 17));
    auto* group = Find<QGroupBox>(d, "RadioGroup1");
    QCOMPARE(group->title(), QStringLiteral("Select experiments to print"));
    QCOMPARE(group->geometry(), QRect(40, 107, 273, 89));
    QVERIFY(Find<QRadioButton>(d, "RadioGroup1_0")->isChecked());
    QCOMPARE(Find<QRadioButton>(d, "RadioGroup1_1")->text(), QStringLiteral("Current experiment"));
    QVERIFY(!Find<QCheckBox>(d, "CheckBox1")->isChecked());
    QVERIFY(!Find<QCheckBox>(d, "CheckBox2")->isChecked());
  }

  void printingTheCurrentExperimentWithItsComponentsGivesTwoPages() {
    setup_ = [](TOKBottomDlg& d) {
      Find<QRadioButton>(d, "RadioGroup1_1")->setChecked(true);
      Find<QCheckBox>(d, "CheckBox2")->setChecked(true);
      return true;
    };
    const int current = w_->session().project.CurrentExperiment;
    QTest::mouseClick(Find<QToolButton>(*w_, "ToolButton8"), Qt::LeftButton);
    QCOMPARE(printer_asked_, 1);
    // The current experiment with its spectral components gives two pages.
    QCOMPARE(PdfPages(pdf_), 2);
    QCOMPARE(w_->session().project.CurrentExperiment, current);
    QVERIFY(answers_.errors.isEmpty());
    // The dialog keeps its choices for the next printout: Ctrl+P, OK as it stands.
    setup_ = [](TOKBottomDlg&) { return true; };
    // The old PDF is removed, so the page count below comes from this printout alone.
    QFile::remove(pdf_);
    QTest::keyClick(w_.get(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(PdfPages(pdf_), 2);
    // The dialog keeps the checked box for the next printout.
    QVERIFY(Find<QCheckBox>(*w_->printSetup(), "CheckBox2")->isChecked());
  }

  void allExperimentsLeaveTheLastOneShown() {
    setup_ = [](TOKBottomDlg&) { return true; };
    QTest::mouseClick(Find<QToolButton>(*w_, "ToolButton8"), Qt::LeftButton);
    const int count = w_->session().project.ExperimentCount;
    // The default choice prints every experiment, one page each, and leaves the last one shown,
    // for example experiment 8 of 8.
    QCOMPARE(PdfPages(pdf_), count);
    QCOMPARE(w_->session().project.CurrentExperiment, count);
    QCOMPARE(Find<QLineEdit>(*w_, "stevilka")->text(), QString::number(count));
  }

  void cancelInTheSetupPrintsAndShowsNothing() {
    setup_ = [](TOKBottomDlg&) { return false; };
    const int current = w_->session().project.CurrentExperiment;
    QTest::mouseClick(Find<QToolButton>(*w_, "ToolButton8"), Qt::LeftButton);
    // Cancel in the setup means the printer is never asked for.
    QCOMPARE(printer_asked_, 0);
    QVERIFY(!QFile::exists(pdf_));
    QCOMPARE(w_->session().project.CurrentExperiment, current);
  }

  void escapeStopsThePrintoutBeforeItsNextPage() {
    setup_ = [this](TOKBottomDlg&) {
      // Esc as the printout starts: seen when it asks whether to go on.
      QTimer::singleShot(0, w_.get(), [this] { QTest::keyClick(w_.get(), Qt::Key_Escape); });
      return true;
    };
    const int current = w_->session().project.CurrentExperiment;
    QTest::mouseClick(Find<QToolButton>(*w_, "ToolButton8"), Qt::LeftButton);
    // Stopping before the next page leaves no PDF at all.
    QVERIFY(!QFile::exists(pdf_));
    QCOMPARE(Find<QLabel>(*w_, "panel4")->text(), QStringLiteral("Printing stopped"));
    QCOMPARE(w_->session().project.CurrentExperiment, current);
  }

  void theSpectrumAreaSavesItsPicture() {
    auto* view = w_->spectrumView();
    // ActionsContextMenu makes a right click list the view's own actions, which include
    // SavePicture.
    QCOMPARE(view->contextMenuPolicy(), Qt::ActionsContextMenu);
    QAction* save = nullptr;
    for (QAction* a : view->actions())
      if (a->objectName() == QLatin1String("SavePicture")) save = a;
    QVERIFY(save);
    answers_.save_name = Path(QStringLiteral("fit.png"));
    save->trigger();
    QImage image(answers_.save_name);
    QVERIFY(!image.isNull());
    // A white title strip runs across the top, and the spectrum area's background fills the
    // bottom.
    QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));           // the title strip
    QCOMPARE(image.pixelColor(2, image.height() - 2), kBackground);  // the area
    // A name without an extension is saved as SVG with ".svg" added.
    answers_.save_name = Path(QStringLiteral("fit"));
    save->trigger();
    QFile svg(Path(QStringLiteral("fit.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QVERIFY(svg.readAll().contains("<svg"));
  }
};

QTEST_MAIN(PrintWindowTest)
#include "print_window_test.moc"
