#pragma once
// The texts the main window shows for the current experiment: the
// component and spectrum counts of status panel 3, the lines of
// ImeSpektra, the goodness of fit, the palette cells and the commit of a
// palette edit. Numbers follow the user's locale, as window texts do.
#include <QString>
#include <QStringList>

#include "project/records.h"

class QLocale;

namespace korvel::app {

// The user's locale without group separators (a field of 3380 G reads
// "3380.000", not "3,380.000").
QLocale WindowLocale();

// "Current - 2 components - 1 experiment".
QString CountsPanelText(const Tspcmf& exp);

// Line j of ImeSpektra for spectrum j: file, frequency (7 significant
// digits shown with 6 decimals), centre field, sweep and angle.
QString SpectrumLine(const Tspcsf& spectrum);

// The five lines of ImeSpektra (lines above SpectrumCount are empty).
QStringList SpectrumLines(const Tspcmf& exp);

// The goodness of fit with four significant digits.
QString FitnessText(float fitness);

// Column 0 and 1 of a palette row: "k" and the type keyword on a header
// row; "name=" and "value unit" on a parameter row; empty below the last
// domain.
struct PaletteCells {
  QString name;
  QString value;
};
PaletteCells PaletteRowCells(const Tspcmf& exp, int row);

// The note of a palette row whose fitted value lies within one grid step of
// a limit ("tc is within one grid step of its upper limit 10.000 ns"), shown
// as the value cell's tool tip beside its mark colour; empty otherwise.
QString PaletteLimitNote(const ProjectSettings& settings, const Tspcmf& exp, int row);

// Text of palette parameter p of domain k: its slot in fixed point with
// the parameter's decimals, a blank and the unit (the weight row: slot 0,
// no unit).
QString PaletteValueText(const Domain& d, int p);

// Commits the text typed into column 1 of palette row `row`.
struct PaletteCommit {
  bool parameter = false;  // the row is a parameter row of a domain
  bool stored = false;     // the text was a number and went into the slot
  QString cell;            // what the cell shows afterwards
};
// On a parameter row: a unit missing at the end of the text is appended
// (after a blank) and the number before the unit goes into the row's slot
// (the weight row takes the whole text into the absolute weight, and the
// conditional weights follow); a text that is not a number leaves the value
// and shows it again. Accepts the locale's decimal separator and ".".
PaletteCommit CommitPaletteText(Tspcmf& exp, int row, const QString& text);

}  // namespace korvel::app
