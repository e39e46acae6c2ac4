/*
 * Builds the print setup dialog with fixed positions and sizes, and reads its two check boxes and
 * the "all experiments" radio button into a report::PrintChoice when asked. Place names and
 * positions each widget and returns the same pointer, so one expression can make, name and place
 * it. The widgets keep their states while the dialog is hidden, and Choice reads them at the time
 * of the call.
 */
#include "print_setup_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvel::app {
namespace {

// T must be a QWidget type; the pointer comes back unchanged, with objectName set for lookups by
// name and with absolute geometry inside the dialog.
template <typename T>
T* Place(T* w, const char* name, int x, int y, int width, int height) {
  w->setObjectName(QLatin1String(name));
  w->setGeometry(x, y, width, height);
  return w;
}

}  // namespace

TOKBottomDlg::TOKBottomDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("OKBottomDlg"));
  setWindowTitle(QStringLiteral("Print setup"));
  setFixedSize(355, 283);
  setModal(true);

  auto* bevel = Place(new QFrame(this), "Bevel1", 10, 10, 335, 215);
  bevel->setFrameShape(QFrame::Box);
  bevel->setFrameShadow(QFrame::Sunken);
  auto* ok = Place(new QPushButton(QStringLiteral("OK"), this), "OKBtn", 81, 238, 93, 30);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = Place(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn", 180, 238, 92, 30);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Its y of 32 places it above CheckBox2 (y 64) and the group box (y 107), all inside the bevel
  // frame.
  settings_ = Place(new QCheckBox(QStringLiteral("Print KORVEL system constants"), this), "CheckBox1", 48, 32, 281, 17);
  auto* group = Place(new QGroupBox(QStringLiteral("Select experiments to print"), this), "RadioGroup1", 40, 107, 273, 89);
  auto* column = new QVBoxLayout(group);
  all_ = new QRadioButton(QStringLiteral("All experiments"), group);
  all_->setObjectName(QStringLiteral("RadioGroup1_0"));
  current_ = new QRadioButton(QStringLiteral("Current experiment"), group);
  current_->setObjectName(QStringLiteral("RadioGroup1_1"));
  column->addWidget(all_);
  column->addWidget(current_);
  // The two radio buttons are siblings in one group box and auto-exclusive by QRadioButton's
  // default, so checking "all" first leaves "current" unchecked.
  all_->setChecked(true);
  components_ = Place(new QCheckBox(QStringLiteral("Print spectral components"), this), "CheckBox2", 48, 64, 233, 17);
}

// Only all_ is read: a false c.all means "Current experiment" is the checked one, since the two
// buttons exclude each other.
report::PrintChoice TOKBottomDlg::Choice() const {
  report::PrintChoice c;
  c.settings = settings_->isChecked();
  c.all = all_->isChecked();
  c.components = components_->isChecked();
  return c;
}

}  // namespace korvel::app
