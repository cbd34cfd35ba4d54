#include "platform/ui/widgets/mask_edit.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <limits>

#include "platform/runtime/codepage.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/host.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/widgets/multi_line_edit.h"
#include "platform/ui/core/qt_bridge.h"

namespace ui {
namespace {

std::function<void()>& BeepHook() {
  static std::function<void()> hook;
  return hook;
}

bool Down(int vk) { return GetKeyState(vk) < 0; }

// The clipboard message a key stands for (0: none).
std::uint32_t ClipboardCommandOf(std::uint16_t Key) {
  const bool ctrl = Down(VK_CONTROL), shift = Down(VK_SHIFT);
  if (ctrl && !shift)
    return Key == 'C' || Key == VK_INSERT ? WM_COPY
           : Key == 'X'                   ? WM_CUT
           : Key == 'V'                   ? WM_PASTE
           : Key == 'Z'                   ? WM_UNDO
                                          : 0;
  if (shift && !ctrl) return Key == VK_INSERT ? WM_PASTE : Key == VK_DELETE ? WM_CUT : 0;
  return 0;
}

void InsertInto(QLineEdit* E, const QString& Text) { E->insert(Text); }
void InsertInto(QPlainTextEdit* E, const QString& Text) { E->insertPlainText(Text); }

Qt::Alignment QtAlignment(TAlignment alignment_) {
  Qt::Alignment h = alignment_ == taRightJustify ? Qt::AlignRight
                    : alignment_ == taCenter     ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
  return h | Qt::AlignVCenter;
}

// Blanks the editable places of [start, end): what a cut, a Delete of a
// selection, or typing and pasting over one leave before anything goes in.
void BlankEditable(const rtl::TEditMask& mask, String& shown, std::vector<bool>& filled, int start, int end) {
  for (int i = start; i < end && i < static_cast<int>(shown.size()); ++i)
    if (!mask.IsLiteral(i)) {
      shown[i] = mask.BlankChar();
      if (i < static_cast<int>(filled.size())) filled[i] = false;
    }
}
}  // namespace

void MessageBeep(unsigned) {
  if (BeepHook()) {
    BeepHook()();
    return;
  }
  QApplication::beep();
}

void SetBeepHook(std::function<void()> Hook) { BeepHook() = std::move(Hook); }

const TClassInfo& TCustomMaskEdit::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TCustomMaskEdit>("TCustomMaskEdit", &TEdit::StaticClassInfo())
          .Str("EditMask", &TCustomMaskEdit::EditMask, &TCustomMaskEdit::SetEditMask)
          .Build();
  return info;
}

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TEdit(AOwner) {
  // Composed text is typed text: it meets the mask, the limit and the key
  // handlers of descendants like any typed character.
  SetTakesComposition(true);
}

TCustomMaskEdit::~TCustomMaskEdit() { BeginDestroy(); }

void TCustomMaskEdit::SetEditMask(const String& Value) {
  if (Value == mask_) return;
  String value = GetText();
  mask_ = Value;
  engine_ = rtl::TEditMask(Value);
  SetTextInternal(value);
}

String TCustomMaskEdit::GetText() const {
  String shown = ShownText();
  return IsMasked() ? engine_.Strip(shown, Filled()) : shown;
}

void TCustomMaskEdit::SetTextInternal(const String& Value) {
  // Text set by code starts a new history, as the edit window's does.
  canUndo_ = false;
  if (!IsMasked()) {
    SetShownText(Value);
    return;
  }
  std::vector<bool> filled;
  const String shown = engine_.Apply(Value, &filled);
  SetMasked(shown, filled);
}

const std::vector<bool>& TCustomMaskEdit::Filled() const {
  // Text put on the window another way (SetEditText) is read by its characters.
  const String shown = ShownText();
  if (shown != filledFor_ || static_cast<int>(filled_.size()) != engine_.Length()) {
    filled_ = engine_.FilledOf(shown);
    filledFor_ = shown;
  }
  return filled_;
}

void TCustomMaskEdit::SetMasked(const String& Shown, const std::vector<bool>& Filled) {
  filled_ = Filled;
  filledFor_ = Shown;
  SetShownText(Shown);
}

namespace {

// Whether the system's 8-bit page holds the text: what it cannot hold would
// be stored as "?" in a field of bytes.
bool AnsiHolds(std::u16string_view Text) { return rtl::AnsiToString(rtl::StringToAnsi(Text)) == Text; }

}  // namespace

bool TCustomMaskEdit::FitsLimit(const String& Value) const {
  if (maxLengthInBytes_ && !AnsiHolds(Value)) return false;
  if (maxLength_ <= 0) return true;
  const std::size_t size = maxLengthInBytes_ ? rtl::StringToAnsi(Value).size() : Value.size();
  return size <= static_cast<std::size_t>(maxLength_);
}

String TCustomMaskEdit::FitInsertion(const String& Inserted) const {
  if (maxLength_ <= 0 && !maxLengthInBytes_) return Inserted;
  String rest = GetText();
  const int start = std::clamp(SelStart(), 0, static_cast<int>(rest.size()));
  const int length = std::clamp(SelLength(), 0, static_cast<int>(rest.size()) - start);
  rest.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
  return FitAfter(rest, Inserted);
}

String TCustomMaskEdit::FitWhole(const String& Text) const {
  if (maxLength_ <= 0 && !maxLengthInBytes_) return Text;
  return FitAfter(String(), Text);
}

String TCustomMaskEdit::FitAfter(const String& Rest, const String& Inserted) const {
  const std::size_t limit =
      maxLength_ > 0 ? static_cast<std::size_t>(maxLength_) : std::numeric_limits<std::size_t>::max();
  auto sizeOf = [this](std::u16string_view t) {
    return maxLengthInBytes_ ? rtl::StringToAnsi(t).size() : t.size();
  };
  std::size_t used = sizeOf(Rest);
  String fits;
  std::size_t i = 0;
  while (i < Inserted.size()) {
    // A surrogate pair is one character: it fits whole or not at all.
    const std::size_t n = Inserted[i] >= 0xD800 && Inserted[i] < 0xDC00 && i + 1 < Inserted.size() ? 2 : 1;
    const std::u16string_view ch = std::u16string_view(Inserted).substr(i, n);
    i += n;
    // A character the page cannot hold is left out, as it is when typed.
    if (maxLengthInBytes_ && !AnsiHolds(ch)) continue;
    const std::size_t add = sizeOf(ch);
    if (used + add > limit) break;
    used += add;
    fits += ch;
  }
  return fits;
}

String TCustomMaskEdit::ShownText() const {
  if (!multiLine_) return TEdit::GetText();
  if (auto* m = dynamic_cast<QPlainTextEdit*>(widget_)) return qt::FromMultiLineText(m->toPlainText());
  return text_;
}

void TCustomMaskEdit::SetShownText(const String& Value) {
  if (!multiLine_) {
    TEdit::SetTextInternal(Value);
    return;
  }
  text_ = Value;
  if (auto* m = dynamic_cast<QPlainTextEdit*>(widget_)) {
    settingText_ = true;
    m->setPlainText(qt::ToMultiLineText(Value));
    settingText_ = false;
  }
  // The change handler may free the edit.
  const TLifeMark alive = LifeMark();
  Change();
  if (*alive) modified_ = false;
}

QWidget* TCustomMaskEdit::CreateWidget(QWidget* Parent) {
  if (!multiLine_) return TEdit::CreateWidget(Parent);
  auto* m = new qt::Host<qt::MultiLineEditWidget>(this, false, Parent);
  QObject::connect(m, &QPlainTextEdit::textChanged, m, [this] {
    if (!settingText_) WindowTextChanged();
  });
  return m;
}

void TCustomMaskEdit::InitWidget() {
  if (multiLine_) {
    auto* m = static_cast<qt::MultiLineEditWidget*>(widget_);
    {
      QSignalBlocker block(m);
      m->setPlainText(qt::ToMultiLineText(text_));
    }
    m->setReadOnly(readOnly_);
    m->SetMaxLength(maxLength_);
    // Text dropped on the window would pass by the mask and the limit; an
    // edit window takes no drops anyway.
    m->setAcceptDrops(false);
    RouteContextMenu();
    ApplyMultiLineOptions();
    if (!CaretShown()) ApplyCaret();
    return;
  }
  TEdit::InitWidget();
  if (auto* e = static_cast<QLineEdit*>(widget_)) {
    e->setTextMargins(leftMargin_, 0, rightMargin_, 0);
    e->setAlignment(QtAlignment(alignment_));
    e->setFrame(borderStyle_ != bsNone);
    e->setAcceptDrops(false);
    RouteContextMenu();
  }
}

void TCustomMaskEdit::RouteContextMenu() {
  // The window's own menu would change the text behind the edit's back (past
  // the mask and the limit, outside its undo); the edit's menu sends the
  // messages the keys send instead. Its entries are those of an edit window,
  // with the toolkit's translated texts.
  widget_->setContextMenuPolicy(Qt::CustomContextMenu);
  QWidget* w = widget_;
  QObject::connect(w, &QWidget::customContextMenuRequested, w, [this, w](const QPoint& At) {
    QPoint global = w->mapToGlobal(At);
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) global = m->viewport()->mapToGlobal(At);
    const bool writable = !ReadOnly() && Enabled();
    const bool selected = SelLength() > 0;
    // A password is not given away to the clipboard.
    const bool copyable = selected && PasswordChar() == 0;
    const bool pastable = Clipboard()->HasFormat(CF_TEXT) || Clipboard()->HasFormat(CF_UNICODETEXT);
    auto* menu = new QMenu(w);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Msg 0: select all.
    auto add = [this, w, menu](const char* Name, const char* Text, QKeySequence::StandardKey Key,
                               std::uint32_t Msg, bool Enabled) {
      QString text = QCoreApplication::translate("QLineEdit", Text);
      const QString keys = QKeySequence(Key).toString(QKeySequence::NativeText);
      if (!keys.isEmpty()) text += QLatin1Char('\t') + keys;
      QAction* a = menu->addAction(text);
      a->setObjectName(QLatin1String(Name));
      a->setEnabled(Enabled);
      // Tied to the window: a menu outliving its edit sends nothing.
      QObject::connect(a, &QAction::triggered, w, [this, Msg] {
        if (Msg == 0)
          SelectAll();
        else
          Perform(Msg);
      });
    };
    add("edit-undo", "&Undo", QKeySequence::Undo, WM_UNDO, writable && Perform(EM_CANUNDO) != 0);
    menu->addSeparator();
    add("edit-cut", "Cu&t", QKeySequence::Cut, WM_CUT, writable && copyable);
    add("edit-copy", "&Copy", QKeySequence::Copy, WM_COPY, copyable);
    add("edit-paste", "&Paste", QKeySequence::Paste, WM_PASTE, writable && pastable);
    add("edit-delete", "Delete", QKeySequence::UnknownKey, WM_CLEAR, writable && selected);
    menu->addSeparator();
    add("select-all", "Select All", QKeySequence::SelectAll, 0, !Text().empty());
    menu->popup(global);
  });
}

void TCustomMaskEdit::ApplyMultiLineOptions() {
  auto* m = dynamic_cast<qt::MultiLineEditWidget*>(widget_);
  if (!m) return;
  m->setFrameShape(borderStyle_ != bsNone ? QFrame::StyledPanel : QFrame::NoFrame);
  m->SetTextMargins(leftMargin_, topMargin_, rightMargin_, bottomMargin_);
  m->SetAlignment((QtAlignment(alignment_) & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
  m->SetWordWrap(wordWrap_);
}

void TCustomMaskEdit::SetMultiLine(bool Value) {
  if (multiLine_ == Value) return;
  // The text moves over to the new window.
  text_ = ShownText();
  multiLine_ = Value;
  RecreateWnd();
}

void TCustomMaskEdit::SetWordWrap(bool Value) {
  wordWrap_ = Value;
  ApplyMultiLineOptions();
}

int TCustomMaskEdit::LineCount() {
  HandleNeeded();
  return static_cast<int>(Perform(EM_GETLINECOUNT));
}

int TCustomMaskEdit::LineFromChar(int CharIndex) {
  HandleNeeded();
  return static_cast<int>(
      Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(static_cast<std::intptr_t>(CharIndex))));
}

TRect TCustomMaskEdit::FormattingRect() {
  HandleNeeded();
  TRect r;
  Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

void TCustomMaskEdit::SetFormattingRect(const TRect& R) {
  if (!multiLine_) return;
  HandleNeeded();
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&R));
  // Kept for a window made anew.
  if (auto* m = dynamic_cast<qt::MultiLineEditWidget*>(widget_)) {
    const QMargins t = m->TextMargins();
    leftMargin_ = t.left();
    topMargin_ = t.top();
    rightMargin_ = t.right();
    bottomMargin_ = t.bottom();
  }
}

void TCustomMaskEdit::SetBorderStyle(TBorderStyle Value) {
  borderStyle_ = Value;
  if (auto* e = dynamic_cast<QLineEdit*>(widget_)) e->setFrame(Value != bsNone);
  ApplyMultiLineOptions();
}

void TCustomMaskEdit::SetTextAlignment(TAlignment Value) {
  alignment_ = Value;
  if (auto* e = dynamic_cast<QLineEdit*>(widget_)) e->setAlignment(QtAlignment(alignment_));
  ApplyMultiLineOptions();
}

void TCustomMaskEdit::SetMargins(int Left, int Right) {
  leftMargin_ = Left;
  rightMargin_ = Right;
  if (auto* e = dynamic_cast<QLineEdit*>(widget_)) e->setTextMargins(Left, 0, Right, 0);
  ApplyMultiLineOptions();
}

void TCustomMaskEdit::ValidateEdit() {
  if (IsMasked() && !engine_.Complete(EditText(), Filled()))
    throw EDBEditError(u"Invalid input value.  Use escape key to abandon changes");
}

void TCustomMaskEdit::DoExit() {
  if (IsMasked() && Modified()) ValidateEdit();
  TEdit::DoExit();
}

void TCustomMaskEdit::CommitMaskedEdit(const String& Shown, const std::vector<bool>& Filled, int Caret) {
  undoShown_ = EditText();
  undoFilled_ = this->Filled();
  undoCaret_ = SelStart();
  canUndo_ = true;
  // The change handler may free the edit.
  const TLifeMark alive = LifeMark();
  SetMasked(Shown, Filled);
  if (!*alive) return;
  canUndo_ = true;
  modified_ = true;
  SetSelStart(Caret);
}

void TCustomMaskEdit::MaskedChar(char16_t Ch) {
  if (ReadOnly()) return;
  String shown = EditText();
  shown.resize(engine_.Length(), engine_.BlankChar());
  std::vector<bool> filled = Filled();
  // Typing over a selection first blanks it.
  const int start = SelStart();
  BlankEditable(engine_, shown, filled, start, start + SelLength());
  int pos = engine_.NextEditable(start);
  if (pos >= engine_.Length()) {
    MessageBeep();
    return;
  }
  auto c = engine_.Accept(pos, Ch);
  if (!c) {
    MessageBeep();
    return;
  }
  shown[pos] = *c;
  filled[pos] = true;
  if (!FitsLimit(engine_.Strip(shown, filled))) {
    MessageBeep();
    return;
  }
  CommitMaskedEdit(shown, filled, engine_.NextEditable(pos + 1));
}

void TCustomMaskEdit::MaskedErase(bool Backward) {
  if (ReadOnly()) return;
  String shown = EditText();
  std::vector<bool> filled = Filled();
  int start = SelStart(), len = SelLength();
  if (len == 0) {
    int pos = Backward ? engine_.PrevEditable(start) : engine_.NextEditable(start);
    if (pos < 0 || pos >= engine_.Length()) return;
    start = pos;
    len = 1;
  }
  BlankEditable(engine_, shown, filled, start, start + len);
  CommitMaskedEdit(shown, filled, start);
}

void TCustomMaskEdit::MaskedClear() {
  if (ReadOnly() || SelLength() == 0) return;
  MaskedErase(false);
}

void TCustomMaskEdit::MaskedPaste(const String& Pasted) {
  if (ReadOnly()) return;
  String shown = EditText();
  shown.resize(engine_.Length(), engine_.BlankChar());
  std::vector<bool> filled = Filled();
  const int start = SelStart();
  BlankEditable(engine_, shown, filled, start, start + SelLength());
  int pos = start, caret = engine_.NextEditable(start);
  bool taken = false;
  for (char16_t ch : Pasted) {
    // A pasted literal where the mask has that literal is the mask's own.
    if (pos < engine_.Length() && engine_.IsLiteral(pos) && shown[pos] == ch) {
      ++pos;
      continue;
    }
    const int at = engine_.NextEditable(pos);
    if (at >= engine_.Length()) break;
    auto c = engine_.Accept(at, ch);
    if (!c) continue;  // refused, as when typed
    shown[at] = *c;
    filled[at] = true;
    if (!FitsLimit(engine_.Strip(shown, filled))) {
      shown[at] = engine_.BlankChar();
      filled[at] = false;
      break;
    }
    taken = true;
    pos = at + 1;
    caret = engine_.NextEditable(pos);
  }
  // A text of which the mask takes nothing is refused as a typed character
  // is: with a beep, the selection left standing. Blanking it would erase
  // what the field holds (a date) for a paste that brought nothing.
  if (!taken && !Pasted.empty()) {
    MessageBeep();
    return;
  }
  if (shown == EditText() && filled == Filled()) return;
  CommitMaskedEdit(shown, filled, std::min(caret, engine_.Length()));
}

void TCustomMaskEdit::InsertAsPasted(const String& Text) {
  if (IsMasked()) {
    MaskedPaste(Text);
    return;
  }
  if (ReadOnly()) return;
  const String fits = FitInsertion(Text);
  if (fits.size() < Text.size()) MessageBeep();
  if (auto* m = dynamic_cast<QPlainTextEdit*>(widget_))
    InsertInto(m, qt::Q(fits));
  else if (auto* e = dynamic_cast<QLineEdit*>(widget_))
    InsertInto(e, qt::Q(fits));
}

bool TCustomMaskEdit::MaskedUndo() {
  if (ReadOnly() || !canUndo_) return false;
  const String shown = undoShown_;
  const std::vector<bool> filled = undoFilled_;
  const int caret = undoCaret_;
  // Undoing an undo gives the change back.
  CommitMaskedEdit(shown, filled, caret);
  return true;
}

void TCustomMaskEdit::ClipboardAction(std::uint32_t Msg) {
  if (IsMasked() && Msg != WM_COPY) {
    switch (Msg) {
      case WM_CUT:
        if (ReadOnly() || SelLength() == 0) return;
        Perform(WM_COPY);
        MaskedClear();
        return;
      case WM_PASTE:
        if (Clipboard()->HasFormat(CF_TEXT) || Clipboard()->HasFormat(CF_UNICODETEXT))
          MaskedPaste(Clipboard()->AsText());
        return;
      case WM_CLEAR:
        MaskedClear();
        return;
      default:
        MaskedUndo();
        return;
    }
  }
  // Either window kind: both editors offer the same clipboard calls.
  auto run = [this, Msg](auto* e, auto clear) {
    if (Msg == WM_COPY) {
      e->copy();
      return;
    }
    if (ReadOnly()) return;
    switch (Msg) {
      case WM_CUT:
        e->cut();
        break;
      case WM_PASTE: {
        if (!Clipboard()->HasFormat(CF_TEXT) && !Clipboard()->HasFormat(CF_UNICODETEXT)) break;
        String text = Clipboard()->AsText();
        // A one-line edit ends its text at a pasted line break, as Enter
        // would: a break kept inside would reach a filter or a field.
        const std::size_t lineEnd = multiLine_ ? String::npos : text.find_first_of(u"\r\n");
        if (lineEnd != String::npos) text.resize(lineEnd);
        if (maxLength_ > 0 || lineEnd != String::npos) {
          // Only what fits goes in, cut between characters.
          InsertAsPasted(text);
        } else {
          e->paste();
        }
        break;
      }
      case WM_CLEAR:
        clear();
        break;
      default:
        e->undo();
        break;
    }
  };
  if (auto* m = dynamic_cast<QPlainTextEdit*>(widget_))
    run(m, [m] { m->textCursor().removeSelectedText(); });
  else if (auto* e = dynamic_cast<QLineEdit*>(widget_))
    run(e, [e] { e->del(); });
}

void TCustomMaskEdit::DefaultHandler(TMessage& Message) {
  if (Message.Msg == WM_KEYDOWN) {
    // Keys the edit carries out itself (as messages, through the mask) must
    // not reach the edit window as well, or it would act on them a second time.
    const auto key = static_cast<std::uint16_t>(Message.WParam);
    if (ClipboardCommandOf(key) || (IsMasked() && (key == VK_BACK || key == VK_DELETE))) return;
  }
  if (Message.Msg == WM_CHAR && !IsMasked() && maxLengthInBytes_) {
    // A field of bytes would store "?" for a character its page cannot
    // hold; no page here holds a character beyond 16 bits, so both halves
    // of one go (the first says so).
    const auto ch = static_cast<char16_t>(Message.WParam);
    if (ch >= 0x20 && !AnsiHolds(std::u16string_view(&ch, 1))) {
      if (ch < 0xDC00 || ch >= 0xE000) MessageBeep();
      return;
    }
  }
  if (Message.Msg == WM_CHAR && !IsMasked() && maxLength_ > 0) {
    // A character that would no longer fit the limit is refused here: the
    // edit window counts UTF-16 units, a field of bytes counts bytes.
    const auto ch = static_cast<char16_t>(Message.WParam);
    if (ch >= 0x20 && !(ch >= 0xDC00 && ch < 0xE000) && FitInsertion(String(1, ch)).empty()) {
      MessageBeep();
      return;
    }
  }
  TEdit::DefaultHandler(Message);
}

void TCustomMaskEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN: {
      // Clipboard keys travel as messages, so a descendant can refuse them.
      auto key = static_cast<std::uint16_t>(Message.WParam);
      const std::uint32_t clip = ClipboardCommandOf(key);
      if (clip) {
        TEdit::Dispatch(Message);  // key events first
        if (Message.WParam == 0 || Message.Result) return;
        Perform(clip);
        Message.Result = 1;
        return;
      }
      if (IsMasked() && (key == VK_BACK || key == VK_DELETE)) {
        TEdit::Dispatch(Message);
        if (Message.WParam == 0 || Message.Result) return;
        MaskedErase(key == VK_BACK);
        Message.Result = 1;
        return;
      }
      TEdit::Dispatch(Message);
      return;
    }
    case WM_CHAR:
      if (IsMasked()) {
        auto ch = static_cast<char16_t>(Message.WParam);
        DoKeyPress(ch);
        // Of the control characters only those that change no text reach
        // the window: its own editing commands (Ctrl+K, Ctrl+U...) know no mask.
        if (ch >= 0x20)
          MaskedChar(ch);
        else if (ch == 1 || ch == 3 || ch == 9 || ch == 13 || ch == 27)
          DefaultHandler(Message);
        return;
      }
      TEdit::Dispatch(Message);
      return;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
      ClipboardAction(Message.Msg);
      Message.Result = 1;
      return;
    case EM_CANUNDO:
      if (IsMasked()) {
        Message.Result = canUndo_ && !ReadOnly() ? 1 : 0;
        return;
      }
      TEdit::Dispatch(Message);
      return;
    case EM_SETMARGINS: {
      int l = (Message.WParam & EC_LEFTMARGIN) ? LoWord(static_cast<std::uintptr_t>(Message.LParam))
                                               : leftMargin_;
      int r = (Message.WParam & EC_RIGHTMARGIN) ? HiWord(static_cast<std::uintptr_t>(Message.LParam))
                                                : rightMargin_;
      SetMargins(l, r);
      return;
    }
    default:
      TEdit::Dispatch(Message);
  }
}

}  // namespace ui
