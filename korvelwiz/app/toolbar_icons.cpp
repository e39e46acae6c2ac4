/*
 * Paints a text glyph, centred, onto a transparent 20 x 20 pixmap and returns it as an icon.
 */
#include "toolbar_icons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace korvel::app {

QIcon GlyphIcon(const QString& glyph, const QColor& colour, bool bold) {
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font = p.font();
  font.setBold(bold);
  // Glyphs of more than one character get a 10-pixel font instead of 15 so they fit the width.
  font.setPixelSize(glyph.size() > 1 ? 10 : 15);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
  return QIcon(pixmap);
}

}  // namespace korvel::app
