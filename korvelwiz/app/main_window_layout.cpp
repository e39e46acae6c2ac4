// Building the main window's controls: the toolbar in its order with the
// hints, the spectral-data lines, the two grids that scroll together, the
// spectrum area, the status panels and the keyboard shortcuts.
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>

#include "main_window.h"
#include "modifier_button.h"
#include "toolbar_icons.h"

namespace korvel::app {
namespace {

// Button must be QToolButton or a subclass. Each call appends to the toolbar, so the call order in
// BuildToolbar is the order on screen. The object name lets tests and lookups find the button;
// every button gets a 20x20 icon in a fixed 26x25 flat, auto-raised frame.
template <typename Button>
Button* AddButton(QToolBar* bar, const char* name, const QString& hint, const QIcon& icon) {
  auto* b = new Button(bar);
  b->setObjectName(QLatin1String(name));
  b->setToolTip(hint);
  b->setIcon(icon);
  b->setIconSize(QSize(20, 20));
  b->setFixedSize(26, 25);
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

// A read-only QLineEdit used as a fixed-width display field; the user cannot type in it, only the
// window sets its text.
QLineEdit* AddMemo(QToolBar* bar, const char* name, const QString& hint, int width) {
  auto* e = new QLineEdit(bar);
  e->setObjectName(QLatin1String(name));
  e->setToolTip(hint);
  e->setReadOnly(true);
  e->setFixedWidth(width);
  bar->addWidget(e);
  return e;
}

// The name is optional because most labels are never looked up; the 6 px left margin keeps a label
// away from the widget before it.
QLabel* AddLabel(QToolBar* bar, const QString& text, const char* name = nullptr) {
  auto* l = new QLabel(text, bar);
  if (name) l->setObjectName(QLatin1String(name));
  l->setContentsMargins(6, 0, 2, 0);
  bar->addWidget(l);
  return l;
}

// Every cell gets an item here, so later code can call item(r, c) without a null check, as the
// loops in BuildCentre do. Fixed rows of kRowHeight give both grids built here the same row
// geometry, which lets their scroll bars be tied by value.
QTableWidget* MakeGrid(QWidget* parent, const char* name, int columns, const QString& hint) {
  auto* g = new QTableWidget(kGridRows, columns, parent);
  g->setObjectName(QLatin1String(name));
  g->setToolTip(hint);
  g->horizontalHeader()->hide();
  g->horizontalHeader()->setMinimumSectionSize(0);
  g->verticalHeader()->hide();
  g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  g->verticalHeader()->setDefaultSectionSize(kRowHeight);
  g->verticalHeader()->setMinimumSectionSize(kRowHeight);
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With per-item scrolling, the vertical scroll bar value counts rows, so two grids with
  // kGridRows rows each share the same range and step.
  g->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < columns; ++c) g->setItem(r, c, new QTableWidgetItem);
  return g;
}

}  // namespace

// Buttons are made in screen order, then wired at the end. Plain QToolButtons answer clicked,
// while ModifierButtons get an on_press callback that carries the keys held at mouse down.
void MainWindow::BuildToolbar() {
  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("ToolBar1"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setAutoFillBackground(true);
  // The window colour is set on a copy of the palette and then applied; autoFillBackground makes
  // the toolbar paint it.
  QPalette bar_palette = bar->palette();
  bar_palette.setColor(QPalette::Window, kButtonFace);
  bar->setPalette(bar_palette);
  addToolBar(Qt::TopToolBarArea, bar);
  QStyle* s = style();
  const QColor ink(30, 30, 30);

  nov_ = AddButton<QToolButton>(bar, "nov", QStringLiteral("Create new MTP"), s->standardIcon(QStyle::SP_FileIcon));
  obstojeci_ = AddButton<QToolButton>(bar, "obstojeci", QStringLiteral("Open existing MTP"),
                                      s->standardIcon(QStyle::SP_DialogOpenButton));
  // A ModifierButton, so OnSave receives the modifiers and a SHIFT click can save only the current
  // spectrum, as its hint says.
  shrani_ = AddButton<ModifierButton>(bar, "shrani",
                                      QStringLiteral("Save existing MTP - hold SHIFT to save current spectrum only!"),
                                      s->standardIcon(QStyle::SP_DialogSaveButton));
  print_ = AddButton<QToolButton>(bar, "ToolButton8", QStringLiteral("Print experiments"),
                                  GlyphIcon(QStringLiteral("P"), ink));
  bar->addSeparator();
  prejsnji_ = AddButton<QToolButton>(bar, "prejsnji", QStringLiteral("Go to previous experiment"),
                                     s->standardIcon(QStyle::SP_ArrowLeft));
  naslednji_ = AddButton<QToolButton>(bar, "naslednji", QStringLiteral("Go to next experiment"),
                                      s->standardIcon(QStyle::SP_ArrowRight));
  bar->addSeparator();
  domene_ = AddButton<QToolButton>(bar, "domene", QStringLiteral("Show/Hide domains (components)"),
                                   GlyphIcon(QStringLiteral("D"), QColor(0, 150, 170)));
  razlika_ = AddButton<QToolButton>(bar, "razlika", QStringLiteral("Show/Hide difference"),
                                    GlyphIcon(QString(QChar(0x0394)), ink));
  showintegral_ = AddButton<QToolButton>(bar, "showintegral", QStringLiteral("Show/Hide 1st integral"),
                                         GlyphIcon(QString(QChar(0x222B)), QColor(30, 120, 30)));
  // The three layer buttons are checkable toggles; their checked state persists until clicked
  // again.
  for (QToolButton* b : {domene_, razlika_, showintegral_}) b->setCheckable(true);
  bar->addSeparator();
  increase_ = AddButton<ModifierButton>(
      bar, "ToolButton1",
      QStringLiteral("Increase selected parameter (hold SHIFT and click to increase for 10 steps; hold CTRL and "
                     "click to reach upper limit)"),
      GlyphIcon(QStringLiteral("+"), ink));
  decrease_ = AddButton<ModifierButton>(
      bar, "ToolButton2",
      QStringLiteral("Decrease selected parameter (hold SHIFT and click to decrease for 10 steps; hold CTRL and "
                     "click to reach lower limit)"),
      GlyphIcon(QString(QChar(0x2212)), ink));
  bar->addSeparator();
  resimulate_ = AddButton<QToolButton>(bar, "ToolButton3", QStringLiteral("Simulate again"),
                                       s->standardIcon(QStyle::SP_BrowserReload));
  bar->addSeparator();
  hea_ = AddButton<QToolButton>(bar, "ToolButton11", QStringLiteral("HEA optimizer"),
                                GlyphIcon(QStringLiteral("HEA"), ink));
  dso_ = AddButton<QToolButton>(bar, "ToolButton12", QStringLiteral("DSO optimizer"),
                                GlyphIcon(QStringLiteral("DSO"), ink));
  // Auto-exclusive buttons with the same parent form one group. Only these two set the flag, so
  // exactly one optimizer stays checked.
  for (QToolButton* b : {hea_, dso_}) {
    b->setCheckable(true);
    b->setAutoExclusive(true);
  }
  // setChecked does not emit clicked, so OnOptimizer is not called at start; DSO is only marked as
  // the initial choice.
  dso_->setChecked(true);

  AddLabel(bar, QStringLiteral("Number:"));
  stevilka_ = AddMemo(bar, "stevilka", QStringLiteral("Number of the shown experiment"), 36);
  AddLabel(bar, QStringLiteral("\u03C72"));
  // Kept as a member, unlike the other labels, so its text can change later; the zero left margin
  // puts it right after the χ2 label.
  label3_ = AddLabel(bar, QStringLiteral("(0):"), "Label3");
  label3_->setContentsMargins(0, 0, 2, 0);
  fitness_ = AddMemo(bar, "fitness",
                     QStringLiteral("Goodness of fit of the shown experiment (Double-click to change type)"), 64);
  // The window's event filter receives the field's events; the tooltip's double-click to change
  // the fitness type depends on this.
  fitness_->installEventFilter(this);
  AddLabel(bar, QStringLiteral("S/N:"));
  sum_ = AddMemo(bar, "sum", QStringLiteral("Signal-to-noise ratio of the spectra in the shown experiment"), 44);

  // Made by hand instead of with AddButton because it shows bold green text, not an icon, and only
  // its height is fixed, so its width follows the text.
  las_ = new ModifierButton(bar);
  las_->setObjectName(QStringLiteral("las"));
  las_->setText(QStringLiteral("Local Optimization"));
  las_->setToolTip(QStringLiteral("Hold Shift and clik to launch the current only and immediately"));
  las_->setStyleSheet(QStringLiteral("QToolButton { color: green; font-weight: bold; }"));
  las_->setFixedHeight(25);
  bar->addWidget(las_);
  speed_button1_ = AddButton<ModifierButton>(bar, "SpeedButton1", QStringLiteral("Save the current spectrum only"),
                                             GlyphIcon(QStringLiteral("1"), ink));
  // This overrides the 26x25 size that AddButton just set.
  speed_button1_->setFixedSize(18, 18);

  connect(nov_, &QToolButton::clicked, this, [this] { OnNew(); });
  connect(obstojeci_, &QToolButton::clicked, this, [this] { OnOpen(); });
  // ModifierButton fires on mouse press through on_press and not through clicked; a plain click()
  // never reaches on_press.
  shrani_->on_press = [this](Qt::KeyboardModifiers m) { OnSave(m); };
  connect(print_, &QToolButton::clicked, this, [this] { OnPrint(); });
  connect(prejsnji_, &QToolButton::clicked, this, [this] { OnPrevious(); });
  connect(naslednji_, &QToolButton::clicked, this, [this] { OnNext(); });
  for (QToolButton* b : {domene_, razlika_, showintegral_})
    connect(b, &QToolButton::toggled, this, [this] { OnLayers(); });
  // The sign gives the direction, and the modifiers choose a single step, ten steps (SHIFT) or the
  // limit (CTRL).
  increase_->on_press = [this](Qt::KeyboardModifiers m) { OnStep(+1, m); };
  decrease_->on_press = [this](Qt::KeyboardModifiers m) { OnStep(-1, m); };
  connect(resimulate_, &QToolButton::clicked, this, [this] { OnResimulate(); });
  // The optimizer number passed is 1 for HEA and 0 for DSO.
  connect(hea_, &QToolButton::clicked, this, [this] { OnOptimizer(1); });
  connect(dso_, &QToolButton::clicked, this, [this] { OnOptimizer(0); });
  las_->on_press = [this](Qt::KeyboardModifiers m) { OnLocalOptimization(m); };
  // The modifiers are ignored: this button always saves only the current spectrum.
  speed_button1_->on_press = [this](Qt::KeyboardModifiers) { OnSaveCurrentSpectrum(); };
}

// A zero-margin column puts the spectral-data text on top and below it a row with the switch grid,
// the parameter grid and the spectrum area. Only the spectrum area stretches.
void MainWindow::BuildCentre() {
  auto* centre = new QWidget(this);
  auto* column = new QVBoxLayout(centre);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  ime_spektra_ = new QPlainTextEdit(centre);
  ime_spektra_->setObjectName(QStringLiteral("ImeSpektra"));
  ime_spektra_->setToolTip(QStringLiteral("Spectral data (files, frequencies, center fields, sweeps)"));
  ime_spektra_->setReadOnly(true);
  ime_spektra_->setLineWrapMode(QPlainTextEdit::NoWrap);
  ime_spektra_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The height fits five text lines plus 10 px of frame and padding; with a line spacing of 16 px
  // this is 90 px. Without wrap or a vertical bar, extra lines are cut off.
  ime_spektra_->setFixedHeight(5 * ime_spektra_->fontMetrics().lineSpacing() + 10);
  // The filter goes on the viewport because QPlainTextEdit receives its mouse events there; the
  // tests double-click this viewport to open the grouping dialog.
  ime_spektra_->viewport()->installEventFilter(this);
  column->addWidget(ime_spektra_);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // One 20 px column plus both frame widths. It has no scroll bar of its own and follows paleta's
  // scroll bar through the connections below.
  stikala_ = MakeGrid(centre, "stikala", 1,
                      QStringLiteral("Double-clik switch to activate/deactivate parameter for optimization!"));
  stikala_->setColumnWidth(0, 20);
  stikala_->setFixedWidth(20 + 2 * stikala_->frameWidth());
  stikala_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stikala_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  stikala_->setSelectionMode(QAbstractItemView::NoSelection);
  stikala_->setFocusPolicy(Qt::NoFocus);
  stikala_->setShowGrid(true);
  // item(r, 0) exists for every row because MakeGrid filled all the cells.
  for (int r = 0; r < kGridRows; ++r) stikala_->item(r, 0)->setBackground(kButtonFace);

  // The fixed width is 40 + 80 = 120 px of columns plus the scroll bar and both frames. The scroll
  // bar is always on so this width never changes.
  paleta_ = MakeGrid(centre, "paleta", 2, QStringLiteral("Spectral parameters of the simulated experiment"));
  paleta_->setColumnWidth(0, 40);
  paleta_->setColumnWidth(1, 80);
  paleta_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  paleta_->setFixedWidth(120 + paleta_->verticalScrollBar()->sizeHint().width() + 2 * paleta_->frameWidth());
  paleta_->setSelectionMode(QAbstractItemView::SingleSelection);
  paleta_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
  // Column 0 items lack ItemIsEditable, so the edit triggers only open editors in column 1.
  for (int r = 0; r < kGridRows; ++r)
    paleta_->item(r, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);

  view_ = new SpectrumView(centre);
  view_->setObjectName(QStringLiteral("spectrum"));
  row->addWidget(stikala_);
  row->addWidget(paleta_);
  // Stretch 1 gives the spectrum area all the spare width, and the row's stretch gives it all the
  // spare height below the text.
  row->addWidget(view_, 1);
  column->addLayout(row, 1);
  setCentralWidget(centre);

  // The two grids scroll together.
  connect(paleta_->verticalScrollBar(), &QScrollBar::valueChanged, stikala_->verticalScrollBar(),
          &QScrollBar::setValue);
  // This does not loop: QScrollBar::setValue emits valueChanged only when the value actually
  // changes, so the second bar stops the echo.
  connect(stikala_->verticalScrollBar(), &QScrollBar::valueChanged, paleta_->verticalScrollBar(),
          &QScrollBar::setValue);
  // cellChanged is also emitted when code sets an item's text, so filling paleta from code reaches
  // OnPaletteItemChanged unless its signals are blocked.
  connect(paleta_, &QTableWidget::cellChanged, this, [this](int r, int c) { OnPaletteItemChanged(r, c); });
  // The column is dropped because stikala has only one.
  connect(stikala_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { OnSwitchDoubleClick(r); });
}

// Five sunken label panels are stored in panels_[0..4]. Panel 4, with width 0, is the message
// panel: it stretches over the rest of the bar and starts with kNoMessages.
void MainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar1"));
  bar->setAutoFillBackground(true);
  QPalette bar_palette = bar->palette();
  bar_palette.setColor(QPalette::Window, kButtonFace);
  bar->setPalette(bar_palette);
  const QString texts[5] = {QStringLiteral("0 Master"), QStringLiteral("0 BB"), QStringLiteral("0 optimizing"),
                            QStringLiteral("Current - 1 component - 1 experiment"), kNoMessages};
  // A width of 0 marks the panel that is added with stretch 1 instead of a minimum width.
  const int widths[5] = {70, 50, 100, 240, 0};
  for (int i = 0; i < 5; ++i) {
    panels_[i] = new QLabel(texts[i], bar);
    panels_[i]->setObjectName(QStringLiteral("panel%1").arg(i));
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (widths[i] > 0) {
      // At least the listed width; wider where this font needs it.
      panels_[i]->setMinimumWidth(widths[i]);
      bar->addWidget(panels_[i]);
    } else {
      bar->addWidget(panels_[i], 1);
    }
  }
}

// Each QShortcut is parented to the window, so it lives as long as the window and fires while the
// window is active.
void MainWindow::BuildShortcuts() {
  auto add = [this](const QKeySequence& keys, std::function<void()> act) {
    auto* s = new QShortcut(keys, this);
    connect(s, &QShortcut::activated, this, std::move(act));
  };
  add(QKeySequence::Open, [this] { OnOpen(); });
  // Ctrl+S passes no modifiers, so the shortcut always saves the whole project; the
  // current-spectrum-only save is reached only by SHIFT on the button or through SpeedButton1.
  add(QKeySequence::Save, [this] { OnSave(Qt::NoModifier); });
  add(QKeySequence::Print, [this] { OnPrint(); });
  add(QKeySequence(Qt::Key_PageUp), [this] { OnPrevious(); });
  add(QKeySequence(Qt::Key_PageDown), [this] { OnNext(); });
  // Plus and Minus always take a single step; the ten-step and limit variants need the toolbar
  // buttons.
  add(QKeySequence(Qt::Key_Plus), [this] { OnStep(+1, Qt::NoModifier); });
  add(QKeySequence(Qt::Key_Minus), [this] { OnStep(-1, Qt::NoModifier); });
  // Escape only requests a stop during fitting or printing; in any other state it does nothing.
  add(QKeySequence(Qt::Key_Escape), [this] {
    if (busy_ == Busy::Fitting || busy_ == Busy::Printing) RequestStop();
  });
}

}  // namespace korvel::app
