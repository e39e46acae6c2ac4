#pragma once
// Small painted icons of the toolbar buttons.
#include <QColor>
#include <QIcon>
#include <QString>

namespace korvel::app {

// A 20 x 20 icon showing `glyph` in `colour` on a transparent ground.
QIcon GlyphIcon(const QString& glyph, const QColor& colour, bool bold = true);

}  // namespace korvel::app
