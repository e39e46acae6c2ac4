#pragma once
// Shared pieces of the window tests: a private copy of the bundled example
// in a temporary folder, and a window whose dialogs are answered by the
// test (file names given, errors collected) and whose link listens on free
// ports, so tests run beside each other and beside a running wizard.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "main_window.h"

namespace korvel::app::testing {

// Copies every file of the example folder into `dir`.
inline void CopyExample(const QString& dir) {
  const QDir examples(QStringLiteral(KORVEL_EXAMPLES));
  for (const QString& name : examples.entryList(QDir::Files)) {
    QFile::remove(dir + QLatin1Char('/') + name);
    QVERIFY(QFile::copy(examples.filePath(name), dir + QLatin1Char('/') + name));
  }
}

struct Answers {
  QString open_name;  // what the open dialog returns
  QString save_name;  // what the save dialog returns
  QString open_dir, open_filter, save_filter;  // what the dialogs were asked with
  UnsavedAnswer unsaved = UnsavedAnswer::Discard;
  int unsaved_asked = 0;
  QStringList errors;
};

inline WindowOptions TestOptions(Answers& a, bool link = false) {
  WindowOptions o;
  o.seams.open_file = [&a](QWidget*, const QString&, const QString& dir, const QString& filter) {
    a.open_dir = dir;
    a.open_filter = filter;
    return a.open_name;
  };
  o.seams.save_file = [&a](QWidget*, const QString&, const QString&, const QString& filter) {
    a.save_filter = filter;
    return a.save_name;
  };
  o.seams.ask_unsaved = [&a](QWidget*) {
    ++a.unsaved_asked;
    return a.unsaved;
  };
  o.seams.show_error = [&a](QWidget*, const QString& text) { a.errors << text; };
  o.link = link;
  o.link_options.listen = QHostAddress(QHostAddress::LocalHost);
  o.link_options.request_port = 0;
  o.link_options.parameters_port = 0;
  return o;
}

template <typename T>
T* Find(QWidget& w, const char* name) {
  T* child = w.findChild<T*>(QLatin1String(name));
  if (!child) qFatal("no control named %s", name);
  return child;
}

}  // namespace korvel::app::testing
