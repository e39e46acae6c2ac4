/*
 * Drives the main window through its widgets, popup menus, drag and drop and its ini file. The
 * tests check the form's start-up state, the settings it reads and writes back on close, the
 * report and pictures after a run set is loaded, and the picture export menus. Each test uses the
 * fixture's run folder and ini path. Most first write an ini with automatic weight correction off,
 * so a load finishes without starting the external engine. The fixture adds helpers that trigger a
 * menu item by its text, click a radio button where it reacts, read the memo, and load through the
 * load button with a prepared dialog answer.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include "common/text_file.h"
#include "picture_painter.h"
#include "window_fixture.h"

namespace velta {
namespace {

class Window : public ::testing::Test, public velta::testing::WindowTest {
 protected:
  void WriteIni(const std::string& text) { common::WriteFileAtomically(IniPath(), text); }

  void Trigger(const char* menu, const QString& item) {
    // The text must match exactly, case included; the action is triggered synchronously.
    for (QAction* action : Find<QMenu>(menu)->actions())
      if (action->text() == item) {
        action->trigger();
        return;
      }
    // A missing item is a non-fatal failure, so the rest of the test still runs.
    ADD_FAILURE() << "no " << item.toStdString() << " in " << menu;
  }

  // A radio button takes clicks on its indicator and text only.
  void Choose(const char* name) {
    auto* button = Find<QRadioButton>(name);
    // x = 6 at half height lands on the indicator; a click at the widget's centre could fall past
    // the text and be ignored.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }

  std::string Memo() { return Find<QPlainTextEdit>("Memo1")->toPlainText().toStdString(); }

  void LoadByButton() {
    // Set before the click, so the dialog the button opens returns this run file.
    answer_ = QString::fromStdString(RunFile());
    QTest::mouseClick(Find<QPushButton>("BitBtn1"), Qt::LeftButton);
  }
};

TEST_F(Window, StartsWithTheFormsControlsAndTexts) {
  Open();
  EXPECT_EQ(window_->windowTitle(), "VELTA Maker");
  EXPECT_EQ(window_->size(), QSize(975, 706));
  EXPECT_EQ(Find<QGroupBox>("RGPlottingAvg")->title(), "VELTA Options");
  EXPECT_TRUE(Find<QRadioButton>("RGPlottingAvgItem2")->isChecked());
  EXPECT_EQ(Find<QRadioButton>("RGPlottingAvgItem1")->text(), "Plotting averages");
  EXPECT_TRUE(Find<QCheckBox>("CBAutomaticWC")->isChecked());
  EXPECT_EQ(Find<QLabel>("LDensityLevel")->text(), "90 %");
  EXPECT_EQ(Find<QLineEdit>("LabeledEdit1")->text(), "6");
  EXPECT_EQ(Find<QSlider>("TrackBar7")->value(), 90);
  EXPECT_EQ(Find<QSlider>("TrackBar6")->value(), 10);
  EXPECT_EQ(Memo(), "Analysis Output");
  EXPECT_EQ(Find<QLabel>("StatusPanel0")->text(), " Status of the program running");
  EXPECT_EQ(Find<QWidget>("Panel1")->width(), 207);
  // Only presence is checked; findChild searches every descendant by object name.
  for (const char* name : {"Chart12", "Chart8", "Chart13", "ImVelta1", "ImVelta5", "Chart1", "Chart11", "TrackBar5",
                           "LSignalToNoice", "LMultiplicationFactor", "ButtonRefresh", "BitBtn3", "Timer1"})
    EXPECT_NE(window_->findChild<QObject*>(name), nullptr) << name;
  // The zoom pages and the Debug page are hidden; so is "VELTA: Phi Prot" until a mes analysis.
  auto* pages = Find<QTabWidget>("PageControl2");
  // ASSERT so the tab indices below are in range.
  ASSERT_EQ(pages->count(), 5);
  EXPECT_TRUE(pages->isTabVisible(0));
  for (int page : {1, 2, 3, 4}) EXPECT_FALSE(pages->isTabVisible(page)) << page;
}

// Without an ini the sliders keep the form values; the positions are written as fractions, e.g.
// TrackBar1 at 4 becomes 0.02 and TrackBar2 at 8 becomes 0.04.
TEST_F(Window, OnFirstStartKeepsTheFormValuesAndOnCloseWritesEveryKeyButDefaultPath) {
  ASSERT_FALSE(std::filesystem::exists(IniPath()));
  Open();
  const int expected[5] = {4, 8, 7, 7, 4};
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(Find<QSlider>(("TrackBar" + std::to_string(i)).c_str())->value(), expected[i - 1]);
  window_->close();
  const std::string ini = common::ReadFileBytes(IniPath());
  for (const char* key : {"FormVELTATop=", "FormVELTALeft=", "FormVELTAHeight=", "FormVELTAWidth=", "TrackBar1Position=0.02",
                          "TrackBar2Position=0.04", "TrackBar5Position=0.02", "VELTA Plots Page Index=0",
                          "CBAutomaticWCChecked=1", "RGPlottingAvg=2", "Default working path=",
                          "Default korvelBBW.exe path="})
    EXPECT_NE(ini.find(key), std::string::npos) << key << " in\n" << ini;
  // The user's own Default path key is not among the window's keys, so a freshly written file
  // never contains it.
  EXPECT_EQ(ini.find("Default path"), std::string::npos);
  // The section header comes first and lines end with CR LF.
  EXPECT_EQ(ini.substr(0, 12), "[FormVELTA]\r");
}

// The position 0.05 read for TrackBar2 sets the slider to 10, the same 0.005 per step that is used
// on writing.
TEST_F(Window, ReadsItsSettingsAndKeepsTheUsersDefaultPath) {
  WriteIni("[FormVELTA]\r\nRGPlottingAvg=1\r\nCBAutomaticWCChecked=0\r\nTrackBar2Position=0.05\r\n"
           "Default path=/data/runs\r\n");
  Open();
  EXPECT_TRUE(Find<QRadioButton>("RGPlottingAvgItem1")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("CBAutomaticWC")->isChecked());
  EXPECT_EQ(Find<QSlider>("TrackBar2")->value(), 10);
  window_->close();
  const std::string ini = common::ReadFileBytes(IniPath());
  // The Default path line survives because closing only replaces the window's keys.
  EXPECT_NE(ini.find("Default path=/data/runs"), std::string::npos) << ini;
  EXPECT_NE(ini.find("RGPlottingAvg=1"), std::string::npos);
  EXPECT_NE(ini.find("CBAutomaticWCChecked=0"), std::string::npos);
}

TEST_F(Window, LoadsARunSetAndSavesTheReportWhenAutomaticWcIsOff) {
  WriteIni("[FormVELTA]\r\nCBAutomaticWCChecked=0\r\n");
  Open();
  LoadByButton();
  // The load dialog is the only question, since correction is off.
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], "Load HEO solutions");
  // The caption is the Runs_10.pop path in the run folder; the exported files below (Runs_10_2.bmp
  // and the others) are named after it.
  EXPECT_EQ(window_->windowTitle().toStdString(), (RunFolder() / "Runs_10.pop").string());
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_[0].first, "Note");
  // The run folder holds no MTP reference file, so this note comes first.
  EXPECT_TRUE(messages_[0].second.startsWith("Reference MTP file was not found in the current folder."));

  const std::string log_path = (RunFolder() / "VELTAlog.txt").string();
  const std::string log = common::ReadFileBytes(log_path);
  // Searching back from size - 3 skips the final CR LF, so last is the line break before the last
  // line.
  const std::size_t last = log.rfind("\r\n", log.size() - 3);
  EXPECT_EQ(log.substr(last + 2, 19), "Analysis was done: ");
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_EQ(Find<QLabel>("StatusPanel1")->text().toStdString(), "*** VELTA Analysis was saved to " + log_path + " ***");
  EXPECT_EQ(Find<QLabel>("StatusPanel0")->text(), "*** VELTA has been just built ***");

  const std::string memo = Memo();
  EXPECT_EQ(memo.substr(0, 22), "VELTA Analysis report:");
  EXPECT_NE(memo.find("Solutions within domains:"), std::string::npos);
  EXPECT_EQ(Find<QLabel>("LSignalToNoice")->text(), "0");
  EXPECT_EQ(Find<QLabel>("LMultiplicationFactor")->text(), "1.7");
  // Three pictures for this run set.
  EXPECT_EQ(window_->pictures().ChartCount, 3);
  // Pictures are 250 x 250 bitmaps, which the SVG view box and the saved BMP also match.
  EXPECT_EQ(Picture(1).size(), QSize(250, 250));
  // The vector pictures are written beside the run files at every drawing.
  for (int k = 1; k <= 3; ++k)
    EXPECT_TRUE(std::filesystem::exists(RunFolder() / ("Runs_" + std::to_string(k) + ".svg"))) << k;
}

TEST_F(Window, WritesVectorPicturesThatDrawLikeTheBitmaps) {
  WriteIni("[FormVELTA]\r\nCBAutomaticWCChecked=0\r\n");
  Open();
  window_->Load(QString::fromStdString(RunFile()));
  // Runs_1.svg was written during the drawing at load time.
  QSvgRenderer svg(QString::fromStdString((RunFolder() / "Runs_1.svg").string()));
  ASSERT_TRUE(svg.isValid());
  // The view box equals the bitmap size, so pixel coordinates of the two renderings line up one to
  // one.
  EXPECT_EQ(svg.viewBox(), QRect(0, 0, 250, 250));
  QImage drawn(250, 250, QImage::Format_RGB32);
  drawn.fill(Qt::white);
  QPainter painter(&drawn);
  svg.render(&painter);
  painter.end();
  // Where the bitmap has an outline or a marker, so has the vector picture
  // (within a pixel: the two are anti-aliased alike but not bit for bit).
  const QImage bitmap = Picture(1);
  // True if the colour appears anywhere in the 3 x 3 neighbourhood, allowing a one-pixel shift.
  const auto near = [&](int x, int y, QRgb colour) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (drawn.pixel(x + dx, y + dy) == colour) return true;
    return false;
  };
  int compared = 0, matched = 0;
  // The two-pixel margin keeps the neighbourhood inside the plot rectangle.
  for (int y = kPlotRect.Top + 2; y < kPlotRect.Bottom - 2; ++y)
    for (int x = kPlotRect.Left + 2; x < kPlotRect.Right - 2; ++x) {
      const QRgb colour = bitmap.pixel(x, y);
      // Only the outline grey and the marker red are compared.
      if (colour != qRgb(43, 43, 43) && colour != qRgb(255, 0, 0)) continue;
      ++compared;
      matched += near(x, y, colour);
    }
  // At least 100 compared pixels make the 90 % ratio meaningful, e.g. 500 compared need more than
  // 450 matched.
  ASSERT_GT(compared, 100);
  EXPECT_GT(matched, compared * 9 / 10);
}

TEST_F(Window, SavesTheSecondPictureNamedAfterTheCaption) {
  WriteIni("[FormVELTA]\r\nCBAutomaticWCChecked=0\r\n");
  Open();
  window_->Load(QString::fromStdString(RunFile()));
  // The file lands beside the run files as caption plus _2, here Runs_10_2.bmp.
  Trigger("PopMenImG2", "Save To BMP");
  const auto path = RunFolder() / "Runs_10_2.bmp";
  ASSERT_TRUE(std::filesystem::exists(path));
  QImage saved(QString::fromStdString(path.string()));
  EXPECT_EQ(saved.size(), QSize(250, 250));
  // Both sides are converted to RGB32, so a different pixel format in the loaded BMP does not fail
  // the comparison.
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), Picture(2).convertToFormat(QImage::Format_RGB32));
  Trigger("PopMenImG2", "Copy to Clipboard");
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(qvariant_cast<QImage>(copied->imageData()).size(), QSize(250, 250));
  // The clipboard carries both the bitmap and the SVG text.
  EXPECT_TRUE(copied->data("image/svg+xml").contains("<svg"));
  // This menu spells "Save to BMP" in a different case from the picture menu; Trigger compares
  // exactly.
  Trigger("PopupMenuChi2", "Save to BMP");
  EXPECT_TRUE(std::filesystem::exists(RunFolder() / "Runs_10_chi.bmp"));
  Trigger("PopupMenuRuns", "Save to SVG");
  EXPECT_NE(common::ReadFileBytes((RunFolder() / "Runs_10_runs.svg").string()).find("<svg"), std::string::npos);
  Trigger("PopupMenuRuns", "Save Runs Contributions");
  EXPECT_TRUE(std::filesystem::exists(RunFolder() / "Runs_10_runs.txt"));
}

TEST_F(Window, LoadsTheFirstOfSeveralFilesDroppedOnIt) {
  WriteIni("[FormVELTA]\r\nCBAutomaticWCChecked=0\r\n");
  Open();
  // The events take the mime data as a const pointer without owning it, so it is deleted by hand
  // at the end.
  auto* mime = new QMimeData;
  mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(RunFile())),
                 QUrl::fromLocalFile(QString::fromStdString((RunFolder() / "res002.pop").string()))});
  const QPoint at(100, 100);
  QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &drop);
  // The load may finish after the drop event returns, so it is awaited for up to 5 s.
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_->session().Loaded; }, 5000));
  EXPECT_EQ(window_->windowTitle().toStdString(), (RunFolder() / "Runs_10.pop").string());
  // No dialog is asked: the dropped path takes the place of the load dialog.
  EXPECT_TRUE(asked_.empty());
  delete mime;
}

TEST_F(Window, DrawsRedMarkersOnlyWithAPlottingOption) {
  WriteIni("[FormVELTA]\r\nCBAutomaticWCChecked=0\r\n");
  Open();
  window_->Load(QString::fromStdString(RunFile()));
  const auto red_pixels = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == qRgb(255, 0, 0);
    return n;
  };
  // With the default option (item 2) picture 1 has red markers.
  EXPECT_GT(red_pixels(Picture(1)), 20);
  // Option 0 draws no red markers; option 1 draws them again.
  Choose("RGPlottingAvgItem0");
  ASSERT_TRUE(Find<QRadioButton>("RGPlottingAvgItem0")->isChecked());
  EXPECT_EQ(red_pixels(Picture(1)), 0);
  Choose("RGPlottingAvgItem1");
  EXPECT_GT(red_pixels(Picture(1)), 20);
}

TEST_F(Window, PicturesShowTheBubblesTheGreyOutlinesAndLeaderLinesEndingOnThem) {
  // RGPlottingAvg=0 drops the red markers, leaving bubbles and grey outlines.
  WriteIni("[FormVELTA]\r\nCBAutomaticWCChecked=0\r\nRGPlottingAvg=0\r\n");
  Open();
  window_->Load(QString::fromStdString(RunFile()));
  const AnalysisState& state = *window_->session().State;
  const ChartPicture& chart = window_->pictures().Charts[1];
  const QImage image = Picture(1);
  // Some point bubble shows its own colour.
  bool point_colour = false;
  for (int m = 1; m <= state.PointCount && !point_colour; ++m) {
    // Points are indexed from 1; the search stops at the first pixel in any point's bright colour.
    const QRgb colour = app::ToQColor(state.Points[m].BrightColour).rgb();
    for (int y = kPlotRect.Top; y < kPlotRect.Bottom && !point_colour; ++y)
      for (int x = kPlotRect.Left; x < kPlotRect.Right && !point_colour; ++x) point_colour = image.pixel(x, y) == colour;
  }
  EXPECT_TRUE(point_colour);
  // Outline bubbles in the grey of slice 1 (43) around each solution's mean.
  const QRgb grey = qRgb(43, 43, 43);
  for (int e = 1; e <= state.CondensedSolutions.Count; ++e) {
    const SliceGroup& group = state.Slices[1].Groups[state.CondensedSolutions.Entries[e].Group];
    // 200 pixels span AxisRange, x from the left edge and y upwards from the bottom, e.g. a mean
    // of 0.5 with range 2.0 lies 50 pixels in.
    const int cx = kPlotRect.Left + static_cast<int>(group.Mean[1] / state.AxisRange[0] * 200);
    const int cy = kPlotRect.Bottom - static_cast<int>((group.Mean[2] - 0) / state.AxisRange[1] * 200);
    int left = 0, right = 0, above = 0, below = 0;
    // Grey within 39 pixels in all four directions means the mean is enclosed by an outline.
    for (int d = 1; d < 40; ++d) {
      left += image.pixel(cx - d, cy) == grey;
      right += image.pixel(cx + d, cy) == grey;
      above += image.pixel(cx, cy - d) == grey;
      below += image.pixel(cx, cy + d) == grey;
    }
    EXPECT_TRUE(left && right && above && below) << "solution " << e;
  }
  // The leader line ends on the outline: its last pixel lies in a grey
  // outline bubble (within two pixels of an outline point).
  ASSERT_EQ(chart.Labels.size(), 2u);
  for (const PictureLabel& label : chart.Labels) {
    // The pixel just left of the line's end is outline grey.
    EXPECT_EQ(image.pixel(label.LineToX - 1, label.LineToY), grey);
    const bool near = std::any_of(chart.Outline.begin(), chart.Outline.end(), [&](const OutlinePoint& p) {
      // Outline points are relative to the plot rectangle's top-left corner, so kPlotRect is added
      // before comparing.
      return std::abs(kPlotRect.Left + p.X - (label.LineToX - 1)) <= 2 && std::abs(kPlotRect.Top + p.Y - label.LineToY) <= 2;
    });
    EXPECT_TRUE(near);
  }
}

TEST_F(Window, SlidersAndDensMinChangeTheAnalysisAtTheNextRefresh) {
  WriteIni("[FormVELTA]\r\nCBAutomaticWCChecked=0\r\n");
  Open();
  window_->Load(QString::fromStdString(RunFile()));
  // The label follows the slider at once; the analysis only changes at Refresh.
  Find<QSlider>("TrackBar7")->setValue(80);
  EXPECT_EQ(Find<QLabel>("LDensityLevel")->text(), "80 %");
  Find<QSlider>("TrackBar6")->setValue(12);
  // 12 shows as 1.2, the slider value divided by ten.
  EXPECT_EQ(Find<QLabel>("LMultiplicationFactor")->text(), "1.2");
  QTest::mouseClick(Find<QPushButton>("ButtonRefresh"), Qt::LeftButton);
  std::string memo = Memo();
  EXPECT_NE(memo.find("Sigma multiplication factor: 1.2"), std::string::npos) << memo;
  EXPECT_EQ(memo.substr(0, 22), "VELTA Analysis report:");

  auto* edit = Find<QLineEdit>("LabeledEdit1");
  edit->setText("3");
  // Return in the edit applies the new Dens Min.
  QTest::keyClick(edit, Qt::Key_Return);
  memo = Memo();
  EXPECT_NE(memo.find("Minimum density: 3"), std::string::npos) << memo;
  // Enter in "Dens Min" adds to the memo instead of clearing it.
  EXPECT_NE(memo.find("Minimum density: 3"), memo.find("Minimum density: "));
}

TEST_F(Window, ShowsAnErrorAndKeepsTheAnalysisWhenDensMinIsNoNumber) {
  WriteIni("[FormVELTA]\r\nCBAutomaticWCChecked=0\r\n");
  Open();
  window_->Load(QString::fromStdString(RunFile()));
  const std::string memo = Memo();
  // Messages from the load are cleared, so exactly one error from the edit is counted.
  messages_.clear();
  auto* edit = Find<QLineEdit>("LabeledEdit1");
  edit->setText("six");
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].second.indexOf("six"), -1);
  // Compared with the memo captured before the edit.
  EXPECT_EQ(Memo(), memo);
}

}  // namespace
}  // namespace velta
