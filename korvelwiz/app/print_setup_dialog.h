#pragma once
// The print setup dialog: which pages the printed report has. Made once
// with the main window, so its choices stay from one printout to the next.
#include <QDialog>

#include "page_plan.h"

class QCheckBox;
class QRadioButton;

namespace korvel::app {

class TOKBottomDlg : public QDialog {
 public:
  explicit TOKBottomDlg(QWidget* parent = nullptr);

  // The choices as they stand: CheckBox1, RadioGroup1, CheckBox2.
  report::PrintChoice Choice() const;

 private:
  QCheckBox* settings_ = nullptr;
  QRadioButton* all_ = nullptr;
  QRadioButton* current_ = nullptr;
  QCheckBox* components_ = nullptr;
};

}  // namespace korvel::app
