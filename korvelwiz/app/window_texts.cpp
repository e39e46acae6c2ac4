/*
 * Formats the main window's texts for an experiment and parses palette edits back into it. Numbers
 * are written with WindowLocale, the user's locale without group separators. Parsing tries that
 * locale first and then the C locale. MapPaletteRow turns a palette row into a domain and a
 * parameter index. A commit writes Values[param] or the absolute weight, then recomputes the
 * conditional weights with AbsoluteToConditional.
 */
#include "window_texts.h"

#include <QLocale>

#include <cmath>

#include "project/weights.h"
#include "session/presentation.h"
#include "session/stepping.h"

namespace korvel::app {
namespace {

// Only counts of 2 or more take the plural "s", so 0 and 1 stay singular: "0 component", "1
// experiment", "2 components".
QString Plural(int count, const char* noun) {
  return QString::number(count) + QLatin1Char(' ') + QLatin1String(noun) +
         (count >= 2 ? QStringLiteral("s") : QString());
}

// Rounds to `digits` significant digits before a fixed-point text shows
// more decimals than that (a Q-band frequency keeps 7 digits, not 8).
double SignificantDigits(double v, int digits) {
  // Zero, infinities and NaN come back unchanged because log10 would give them no usable
  // magnitude.
  if (v == 0 || !std::isfinite(v)) return v;
  // magnitude counts the digits before the point. For 34.123456789 it is 2, so with 7 digits scale
  // is 10^5: 3412345.6789 rounds to 3412346, giving 34.12346.
  const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(v)))) + 1;
  const double scale = std::pow(10.0, digits - magnitude);
  return std::nearbyint(v * scale) / scale;
}

bool ToNumber(const QString& text, double& out) {
  const QString t = text.trimmed();
  bool ok = false;
  double v = WindowLocale().toDouble(t, &ok);
  // If the user's locale fails, the C locale is tried, so "3.5" is still accepted where the
  // decimal separator is a comma.
  if (!ok) v = QLocale::c().toDouble(t, &ok);
  // A non-finite result is rejected, and out is left untouched whenever false is returned.
  if (!ok || !std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace

QLocale WindowLocale() {
  QLocale l;
  l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
  return l;
}

QString CountsPanelText(const Tspcmf& exp) {
  return QStringLiteral("Current - ") + Plural(exp.DomainCount, "component") + QStringLiteral(" - ") +
         Plural(exp.SpectrumCount, "experiment");
}

QString SpectrumLine(const Tspcsf& sp) {
  const QLocale l = WindowLocale();
  return QString::fromStdString(sp.FileName) + QStringLiteral(": Frequency [GHz]=") +
         l.toString(SignificantDigits(sp.Frequency, 7), 'f', 6) + QStringLiteral(", Center field [G]=") +
         l.toString(sp.CenterField, 'f', 3) + QStringLiteral(", Sweep [G]=") + l.toString(sp.Sweep, 'f', 2) +
         QStringLiteral(", Angle [Rad]=") + l.toString(sp.Angle, 'f', 3);
}

QStringList SpectrumLines(const Tspcmf& exp) {
  QStringList lines;
  // kMaxSpectra lines are always returned, one for each slot starting at 1; slots past
  // SpectrumCount give empty strings.
  for (int j = 1; j <= kMaxSpectra; ++j)
    lines << (j <= exp.SpectrumCount ? SpectrumLine(exp.Spectra[j]) : QString());
  return lines;
}

// The 'g' format with 4 significant digits turns 0.0123456 into "0.01235" and switches to exponent
// form for very large or small values.
QString FitnessText(float fitness) { return WindowLocale().toString(static_cast<double>(fitness), 'g', 4); }

QString PaletteValueText(const Domain& d, int p) {
  const int n = ParamCount(d.type);
  const ParamInfo& info = Param(d.type, p - 1);
  QString text = WindowLocale().toString(d.Values[SlotOfRow(p, n)], 'f', info.decimals);
  // Row n is the weight row, so the unit is added only for p < n, and only when the parameter has
  // one.
  if (p < n && !info.unit.empty()) text += QLatin1Char(' ') + QString::fromLatin1(info.unit.data(), static_cast<int>(info.unit.size()));
  return text;
}

QString PaletteLimitNote(const ProjectSettings& settings, const Tspcmf& exp, int row) {
  const PaletteRow at = MapPaletteRow(exp, row);
  // Header rows, rows below the last domain and values that are not near a limit all give an empty
  // note.
  if (!at.IsParameter()) return {};
  const LimitSide side = NearLimit(settings, exp, at.domain, at.param);
  if (side == LimitSide::None) return {};
  const Domain& d = exp.Domains[at.domain];
  const ParamInfo& info = Param(d.type, at.param - 1);
  const auto t = static_cast<std::size_t>(d.type);
  const auto k = static_cast<std::size_t>(at.param - 1);
  // The limit tables are indexed by domain type and then by the zero-based parameter index, the
  // same index Param takes.
  const double limit = side == LimitSide::Upper ? settings.LimitMax[t][k] : settings.LimitMin[t][k];
  QString text = QString::fromLatin1(info.name.data(), static_cast<int>(info.name.size())) +
                 QStringLiteral(" is within one grid step of its ") +
                 (side == LimitSide::Upper ? QStringLiteral("upper") : QStringLiteral("lower")) +
                 QStringLiteral(" limit ") + WindowLocale().toString(limit, 'f', info.decimals);
  if (!info.unit.empty() && at.param < ParamCount(d.type))
    text += QLatin1Char(' ') + QString::fromLatin1(info.unit.data(), static_cast<int>(info.unit.size()));
  return text;
}

PaletteCells PaletteRowCells(const Tspcmf& exp, int row) {
  const PaletteRow at = MapPaletteRow(exp, row);
  // Domain 0 marks a row below the last domain, where both cells stay empty.
  if (at.domain == 0) return {};
  const Domain& d = exp.Domains[at.domain];
  // Parameter 0 is a domain's header row, which shows the domain number and its type keyword.
  if (at.param == 0) {
    const std::string_view key = TypeKeyword(d.type);
    return {QString::number(at.domain), QString::fromLatin1(key.data(), static_cast<int>(key.size()))};
  }
  const std::string_view name = Param(d.type, at.param - 1).name;
  return {QString::fromLatin1(name.data(), static_cast<int>(name.size())) + QLatin1Char('='),
          PaletteValueText(d, at.param)};
}

PaletteCommit CommitPaletteText(Tspcmf& exp, int row, const QString& text) {
  PaletteCommit out;
  const PaletteRow at = MapPaletteRow(exp, row);
  if (!at.IsParameter()) return out;
  out.parameter = true;
  Domain& d = exp.Domains[at.domain];
  const int n = ParamCount(d.type);
  double value = 0;
  // Rows before the last may carry a unit; the last row (param == n) is the weight row and takes
  // the bare text.
  if (at.param < n) {
    const std::string_view unit_view = Param(d.type, at.param - 1).unit;
    const QString unit = QString::fromLatin1(unit_view.data(), static_cast<int>(unit_view.size()));
    QString cell = text;
    QString number = text;
    if (!unit.isEmpty()) {
      if (!cell.endsWith(unit)) cell += QLatin1Char(' ') + unit;
      // If the unit is missing, a blank and the unit are appended. The number is the text before
      // that blank and unit, so with unit "ns" the text "4.2" becomes the cell "4.2 ns" and the
      // number "4.2".
      number = cell.left(cell.size() - unit.size() - 1);
    }
    if (ToNumber(number, value)) {
      d.Values[at.param] = value;
      out.stored = true;
      out.cell = cell;
    }
  } else if (ToNumber(text, value)) {
    d.AbsoluteWeight() = value;
    out.stored = true;
    out.cell = text;
  }
  // A text that does not parse leaves the domain unchanged, and the cell shows the stored value
  // again.
  if (!out.stored) {
    out.cell = PaletteValueText(d, at.param);
    return out;
  }
  // The conditional weights are recomputed after every stored value, not only after edits to the
  // weight row.
  AbsoluteToConditional(exp);
  return out;
}

}  // namespace korvel::app
