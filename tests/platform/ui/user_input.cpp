#include "tests/platform/ui/user_input.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include "platform/ui/widgets/forms.h"
#include "platform/ui/core/keys.h"

namespace uitest {
namespace {

Qt::KeyboardModifiers InputMods(ui::TShiftState s) {
  Qt::KeyboardModifiers m;
  if (s.Contains(ui::ssShift)) m |= Qt::ShiftModifier;
  if (s.Contains(ui::ssCtrl)) m |= Qt::ControlModifier;
  if (s.Contains(ui::ssAlt)) m |= Qt::AltModifier;
  return m;
}

Qt::MouseButton InputButton(ui::TMouseButton b) {
  return b == ui::mbRight ? Qt::RightButton : b == ui::mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
}

// The fallback is asked only while it lives: a handler of the stroke before
// may have freed it.
QWidget* KeyTarget(ui::TWinControl* Fallback, const ui::TLifeMark& FallbackAlive = {}) {
  if (QWidget* w = QApplication::focusWidget()) return w;
  if (!Fallback || (FallbackAlive && !*FallbackAlive)) return nullptr;
  QWidget* w = Fallback->Widget();
  if (QWidget* proxy = w->focusProxy()) w = proxy;
  return w;
}

// The text a keyboard gives with the key, as the window system sends it.
QString KeyText(const Stroke& k) {
  if (k.Key == 0) return QString(QChar(k.Char));
  const bool ctrl = k.Shift.Contains(ui::ssCtrl), shift = k.Shift.Contains(ui::ssShift);
  if (k.Shift.Contains(ui::ssAlt)) return QString();
  switch (k.Key) {
    case ui::VK_RETURN:
      return QStringLiteral("\r");
    case ui::VK_ESCAPE:
      return QStringLiteral("\x1b");
    case ui::VK_BACK:
      return QStringLiteral("\b");
    case ui::VK_TAB:
      return QStringLiteral("\t");
    case ui::VK_SPACE:
      return QStringLiteral(" ");
    default:
      break;
  }
  if (k.Key >= 'A' && k.Key <= 'Z')
    return ctrl ? QString(QChar(k.Key - 'A' + 1)) : QString(QChar(shift ? k.Key : k.Key + 32));
  if (k.Key >= '0' && k.Key <= '9' && !ctrl) return QString(QChar(k.Key));
  return QString();
}

int KeyCode(const Stroke& k) {
  if (k.Key != 0) return ui::QtKeyFromVirtualKey(k.Key);
  const char16_t ch = k.Char;
  if (ch >= u'a' && ch <= u'z') return Qt::Key_A + (ch - u'a');
  if (ch >= u'A' && ch <= u'Z') return Qt::Key_A + (ch - u'A');
  if (ch >= u'0' && ch <= u'9') return Qt::Key_0 + (ch - u'0');
  if (ch < 0x80) return ch;
  return Qt::Key_unknown;
}

Qt::KeyboardModifiers StrokeMods(const Stroke& k) {
  const bool keypad = k.Key >= ui::VK_NUMPAD0 && k.Key <= ui::VK_DIVIDE;
  return InputMods(k.Shift) | (keypad ? Qt::KeypadModifier : Qt::NoModifier);
}

// The window under a client point of the control, and the point in it.
QWidget* MouseTarget(ui::TControl* c, ui::TPoint At, QPoint& Local) {
  QWidget* top = nullptr;
  QPoint p(At.X, At.Y);
  if (auto* w = dynamic_cast<ui::TWinControl*>(c)) {
    top = w->Widget();
    p += QPoint(w->NonClientMargins().Left, w->NonClientMargins().Top);
  } else if (ui::TWinControl* parent = c->Parent()) {
    top = parent->ClientWidget();
    p += QPoint(c->Left() + parent->NonClientMargins().Left, c->Top() + parent->NonClientMargins().Top);
  }
  if (!top) return nullptr;
  QWidget* under = top->childAt(p);
  if (!under) {
    Local = p;
    return top;
  }
  Local = under->mapFrom(top, p);
  return under;
}

void SendMouse(QEvent::Type Type, ui::TControl* c, ui::TPoint At, Qt::MouseButton Button,
               Qt::MouseButtons Held, Qt::KeyboardModifiers Mods) {
  QPoint local;
  QWidget* w = MouseTarget(c, At, local);
  if (!w) return;
  QMouseEvent e(Type, QPointF(local), QPointF(w->mapToGlobal(local)), Button, Held, Mods);
  QApplication::sendEvent(w, &e);
}

// The window a press went to, while its button is held.
QPointer<QWindow> g_pressedWindow;

QWindow* WindowOf(ui::TControl* c) {
  auto* w = dynamic_cast<ui::TWinControl*>(c);
  if (!w) w = c->Parent();
  if (!w || !w->Widget()) return nullptr;
  return w->Widget()->window()->windowHandle();
}

QPoint InWindow(QWindow* Window, ui::TControl* c, ui::TPoint At) {
  const ui::TPoint s = c->ClientToScreen(At);
  return Window->mapFromGlobal(QPoint(s.X, s.Y));
}

QWindow* PointerWindow(ui::TControl* c) { return g_pressedWindow ? g_pressedWindow.data() : WindowOf(c); }

}  // namespace

ui::TWinControl* FocusedControl() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (ui::TWinControl* c = ui::FindControl(w)) return c;
  return nullptr;
}

bool FocusWithin(ui::TWinControl* Control) {
  for (ui::TWinControl* c = FocusedControl(); c; c = c->Parent())
    if (c == Control) return true;
  return false;
}

void PressKey(ui::TWinControl* Fallback, const Stroke& k) {
  const ui::TLifeMark alive = Fallback ? Fallback->LifeMark() : ui::TLifeMark{};
  QWidget* w = KeyTarget(Fallback);
  if (!w) return;
  const QString text = KeyText(k);
  QKeyEvent press(QEvent::KeyPress, KeyCode(k), StrokeMods(k), text);
  QApplication::sendEvent(w, &press);
  // The press may have moved the focus or freed the window.
  w = KeyTarget(Fallback, alive);
  if (!w) return;
  QKeyEvent release(QEvent::KeyRelease, KeyCode(k), StrokeMods(k), text);
  QApplication::sendEvent(w, &release);
}

void QueueStrokes(ui::TWinControl* Fallback, const std::vector<Stroke>& Strokes) {
  QWidget* w = KeyTarget(Fallback);
  if (!w) return;
  QWindow* window = w->window()->windowHandle();
  if (!window) return;
  // The window system hands the strokes to the top-level window, which
  // gives each to the control that has the keyboard when it comes out of
  // the queue, not when it was typed.
  for (const Stroke& k : Strokes) {
    const QString text = KeyText(k);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      auto* e = new QKeyEvent(type, KeyCode(k), StrokeMods(k), text);
      QSpontaneKeyEvent::setSpontaneous(e);
      QCoreApplication::postEvent(window, e);
    }
  }
  ProcessEvents();
}

void CommitText(ui::TWinControl* Fallback, const ui::String& Text) {
  const ui::TLifeMark alive = Fallback ? Fallback->LifeMark() : ui::TLifeMark{};
  QWidget* w = KeyTarget(Fallback);
  if (!w) return;
  QInputMethodEvent preedit(QStringLiteral("zh"), {});
  QApplication::sendEvent(w, &preedit);
  w = KeyTarget(Fallback, alive);
  if (!w) return;
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size())));
  QApplication::sendEvent(w, &commit);
}

void MousePress(ui::TControl* c, ui::TPoint At, ui::TMouseButton b, ui::TShiftState s) {
  QPoint local;
  QPointer<QWidget> target = MouseTarget(c, At, local);
  if (!target) return;
  // The window system gives the focus to the window clicked before the
  // press arrives; the control may go meanwhile (a handler of its exit),
  // so only the window is held.
  for (QWidget* w = target; w; w = w->parentWidget()) {
    if (w->focusPolicy() & Qt::ClickFocus) {
      if (w->isEnabled() && w->isVisible()) w->setFocus(Qt::MouseFocusReason);
      break;
    }
    if (w->isWindow()) break;
  }
  if (!target) return;
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(local), QPointF(target->mapToGlobal(local)), InputButton(b),
                InputButton(b), InputMods(s));
  QApplication::sendEvent(target, &e);
}

void MouseRelease(ui::TControl* c, ui::TPoint At, ui::TMouseButton b, ui::TShiftState s) {
  SendMouse(QEvent::MouseButtonRelease, c, At, InputButton(b), Qt::NoButton, InputMods(s));
}

void MouseMove(ui::TControl* c, ui::TPoint At, ui::TShiftState s, bool LeftHeld) {
  SendMouse(QEvent::MouseMove, c, At, Qt::NoButton, LeftHeld ? Qt::LeftButton : Qt::NoButton, InputMods(s));
}

void DoubleClick(ui::TControl* c, ui::TPoint At) {
  QPoint local;
  QPointer<QWidget> target = MouseTarget(c, At, local);
  // A handler of any of the four may free the control: only the window is
  // held from here on.
  const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
  for (QEvent::Type t : types) {
    if (!target) return;
    const bool down = t != QEvent::MouseButtonRelease;
    QMouseEvent e(t, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::LeftButton,
                  down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  }
}

void Wheel(ui::TControl* c, ui::TPoint At, int Delta, ui::TShiftState s) {
  QPoint local;
  QWidget* w = MouseTarget(c, At, local);
  if (!w) return;
  QWheelEvent e(QPointF(local), QPointF(w->mapToGlobal(local)), QPoint(), QPoint(0, Delta), Qt::NoButton,
                InputMods(s), Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

void Activate(ui::TCustomForm* Form) {
  Form->Show();
  QWidget* w = Form->Widget();
  QApplication::setActiveWindow(w);
  w->activateWindow();
  ProcessEvents();
}

void ProcessEvents() { QApplication::processEvents(); }

void PaintWithoutPixmapCache() { QPixmapCache::setCacheLimit(0); }

void CloseModalFormsSoon() {
  static QTimer* timer = [] {
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* form = dynamic_cast<ui::TCustomForm*>(ui::FindControl(w));
        if (form && form->IsModal()) form->SetModalResult(ui::mrCancel);
      }
    });
    t->start();
    return t;
  }();
  (void)timer;
}

void PointerPress(ui::TControl* c, ui::TPoint At) {
  QWindow* w = WindowOf(c);
  if (!w) return;
  g_pressedWindow = w;
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, InWindow(w, c, At));
}

void PointerMove(ui::TControl* c, ui::TPoint At) {
  if (QWindow* w = PointerWindow(c)) QTest::mouseMove(w, InWindow(w, c, At));
}

void PointerRelease(ui::TControl* c, ui::TPoint At) {
  QWindow* w = PointerWindow(c);
  g_pressedWindow = nullptr;
  if (w) QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, InWindow(w, c, At));
}

}  // namespace uitest
