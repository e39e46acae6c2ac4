#pragma once
// A tool button that acts on mouse down and tells which keys were held
// (SHIFT steps ten times, CTRL to the limit, SHIFT launches the local
// optimization). The keyboard and a plain click() act without modifiers.
#include <QMouseEvent>
#include <QToolButton>

#include <functional>

namespace korvel::app {

class ModifierButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

  std::function<void(Qt::KeyboardModifiers)> on_press;

  // Acts as a mouse press with `modifiers` (shortcuts and tests).
  void Press(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (on_press && isEnabled()) on_press(modifiers);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QToolButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) Press(event->modifiers());
  }
};

}  // namespace korvel::app
