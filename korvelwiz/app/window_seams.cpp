/*
 * Builds the interactive set of window seams. Each lambda forwards to a Qt file dialog, message
 * box or print dialog and turns that dialog's outcome into the seam's return type, which is an
 * empty name, an UnsavedAnswer or a bool.
 */
#include "window_seams.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace korvel::app {

WindowSeams InteractiveSeams() {
  WindowSeams s;
  s.open_file = [](QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
  };
  s.save_file = [](QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
  };
  s.ask_unsaved = [](QWidget* parent) {
    // Save is the default button, so pressing Enter chooses to save.
    const auto answer = QMessageBox::question(parent, QStringLiteral("KORVEL Wizard"),
                                              QStringLiteral("The project has unsaved changes. Save them?"),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    if (answer == QMessageBox::Save) return UnsavedAnswer::Save;
    if (answer == QMessageBox::Discard) return UnsavedAnswer::Discard;
    // Any answer other than Save or Discard counts as Cancel, including closing the box without
    // choosing.
    return UnsavedAnswer::Cancel;
  };
  s.show_error = [](QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("KORVEL Wizard"), text);
  };
  // The dialog runs modally; only Accepted gives true, so a rejected or closed dialog gives false.
  s.run_dialog = [](QWidget*, QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  s.choose_printer = [](QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
  };
  return s;
}

}  // namespace korvel::app
