#pragma once
// The window's questions to the user, reached through replaceable functions
// so that tests answer them: the open and save file dialogs, the question
// about unsaved changes and the error box.
#include <QString>

#include <functional>

class QDialog;
class QPrinter;
class QWidget;

namespace korvel::app {

enum class UnsavedAnswer { Save, Discard, Cancel };

struct WindowSeams {
  // Asks for a file to open or to save to, starting in `dir`, with a Qt
  // filter list; an empty result means cancelled.
  std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>
      open_file;
  std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>
      save_file;
  // Closing with unsaved changes: save them, drop them, or stay open.
  std::function<UnsavedAnswer(QWidget* parent)> ask_unsaved;
  // Shows an error (a file that cannot be read or written, a bad number).
  std::function<void(QWidget* parent, const QString& text)> show_error;
  // Runs a modal dialog (the print setup); true when closed with OK.
  std::function<bool(QWidget* parent, QDialog& dialog)> run_dialog;
  // The platform's print dialog on `printer`; false when cancelled.
  std::function<bool(QWidget* parent, QPrinter& printer)> choose_printer;
};

// The real dialogs and message boxes.
WindowSeams InteractiveSeams();

}  // namespace korvel::app
