/*
 * Copies the example run set into a temporary folder, then opens an AnalysisWindow there whose
 * open-file dialog and message boxes are replaced by recording functions. Tests then find widgets
 * and pictures by object name. Open must be called before Find or Picture, since both go through
 * window_.
 */
#pragma once
// An analysis window on a copy of the bundled run set, with its settings
// file in a private folder, message boxes recorded and open dialogs
// answered by the test.
#include <QApplication>
#include <QLabel>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis_window.h"
#include "temp_folder.h"

namespace velta::testing {

class WindowTest {
 public:
  WindowTest() {
    // Every file of the example set is copied into the run folder.
    for (const auto& entry : std::filesystem::directory_iterator(VELTA_EXAMPLE_RUN_SET))
      std::filesystem::copy_file(entry.path(), RunFolder() / entry.path().filename());
  }

  std::filesystem::path RunFolder() const {
    // Creates the folder if absent on each call, so every accessor works before the copy.
    const auto folder = std::filesystem::path(folder_.Root()) / "two_mem_POP";
    std::filesystem::create_directories(folder);
    return folder;
  }
  std::string RunFile() const { return (RunFolder() / "res001.pop").string(); }
  std::string IniPath() const { return (std::filesystem::path(folder_.Root()) / "VeltaMaker.ini").string(); }

  app::AnalysisWindow& Open() {
    app::WindowSeams seams;
    // Records each dialog's caption and returns answer_, which the test sets beforehand.
    seams.OpenFileName = [this](QWidget*, const QString& caption, const QString&, const QString&) {
      asked_.push_back(caption);
      return answer_;
    };
    seams.Message = [this](QWidget*, const QString& caption, const QString& text) {
      messages_.emplace_back(caption, text);
    };
    window_ = std::make_unique<app::AnalysisWindow>(IniPath(), folder_.Root() + "/no_program", std::move(seams));
    window_->show();
    return *window_;
  }

  template <typename W>
  W* Find(const char* name) const {
    W* widget = window_->findChild<W*>(QString::fromLatin1(name));
    // A missing widget fails the test, but nullptr is still returned.
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Picture k is the pixmap of the label named ImVelta<k>.
  QImage Picture(int k) const { return Find<QLabel>(("ImVelta" + std::to_string(k)).c_str())->pixmap().toImage(); }

  velta::testing::TempFolder folder_{"data"};
  std::unique_ptr<app::AnalysisWindow> window_;
  QString answer_;  // what the open dialog returns
  std::vector<QString> asked_;
  std::vector<std::pair<QString, QString>> messages_;
};

}  // namespace velta::testing
