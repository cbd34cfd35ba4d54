// The masked edit: an edit whose text follows an edit mask (rtl::TEditMask),
// and the edit that clipboard commands reach as messages (WM_CUT, WM_COPY,
// WM_PASTE, WM_CLEAR, WM_UNDO, EM_UNDO), so descendants can refuse them.
#pragma once

#include "platform/runtime/edit_mask.h"
#include "platform/ui/widgets/edits.h"
#include "platform/runtime/exceptions.h"

namespace ui {

constexpr std::uint32_t EM_SETMARGINS = 0x00D3;
constexpr WPARAM EC_LEFTMARGIN = 1;
constexpr WPARAM EC_RIGHTMARGIN = 2;

// Text that does not complete its mask when the edit is left.
class EDBEditError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// The system's default beep. Tests count beeps through the hook.
void MessageBeep(unsigned Type = 0);
void SetBeepHook(std::function<void()> Hook);

class TCustomMaskEdit : public TEdit {
  JQ_UI_CLASSINFO
 public:
  explicit TCustomMaskEdit(TComponent* AOwner);
  ~TCustomMaskEdit() override;

  const String& EditMask() const { return mask_; }
  void SetEditMask(const String& Value);
  bool IsMasked() const { return !engine_.Empty(); }
  // The text as shown, literals and blanks included.
  String EditText() const { return ShownText(); }
  void SetEditText(const String& Value) { SetShownText(Value); }
  // Raises EDBEditError when a masked text misses a required character.
  virtual void ValidateEdit();
  // MaxLength counts the bytes of the text in the system 8-bit page (for a
  // field that holds such bytes) instead of its UTF-16 units. Typing, pasting
  // and composing then stop where the bytes would no longer fit, and refuse
  // a character the page cannot hold (the field would keep "?" for it).
  bool MaxLengthInBytes() const { return maxLengthInBytes_; }
  void SetMaxLengthInBytes(bool Value) { maxLengthInBytes_ = Value; }
  // The longest start of Inserted, cut between characters, that fits the
  // limit in place of the selection (all of it without a limit); counted in
  // bytes, without the characters the page cannot hold.
  String FitInsertion(const String& Inserted) const;
  // The longest start of Text, cut between characters, that fits the limit
  // as the whole text (counted as FitInsertion counts).
  String FitWhole(const String& Text) const;
  // Whether Value fits the limit as the whole text.
  bool FitsLimit(const String& Value) const;
  // Puts Text in place of the selection as a paste does: through the mask
  // from the caret when masked (refused characters dropped, literals
  // skipped), and only as much as fits the limit.
  void InsertAsPasted(const String& Text);
  // Margins of the text area beside buttons drawn inside the edit.
  void SetMargins(int Left, int Right);
  // bsNone: no frame (fields inside a composite control).
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  TAlignment TextAlignment() const { return alignment_; }
  void SetTextAlignment(TAlignment Value);

  // Multi-line mode: the window becomes a multi-line text window (made anew
  // when it exists), its lines aligned by TextAlignment, centre included.
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool Value);
  // Multi-line lines break at words to fit the width; off, they run on.
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool Value);
  // The edit window's queries: lines as shown (one on a single line), the
  // line of a character (-1: the caret's), and the rectangle the text is
  // laid out in, in client coordinates. They make the window if needed.
  int LineCount();
  int LineFromChar(int CharIndex = -1);
  TRect FormattingRect();
  // Multi-line mode only (EM_SETRECTNP), as the edit window has it.
  void SetFormattingRect(const TRect& R);

  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

 protected:
  String GetText() const override;
  void SetTextInternal(const String& Value) override;
  QWidget* CreateWidget(QWidget* Parent) override;
  void InitWidget() override;
  void DoExit() override;

 private:
  void MaskedChar(char16_t Ch);
  void MaskedErase(bool Backward);
  // Pastes through the mask from the caret, as typed characters go.
  void MaskedPaste(const String& Pasted);
  // Blanks the editable positions of the selection (cut, clear).
  void MaskedClear();
  // The last change undone (and an undo undone again), as one step.
  bool MaskedUndo();
  // The editable positions that hold a character (the blank may be typeable).
  const std::vector<bool>& Filled() const;
  // Shows a masked text whose filled positions are known.
  void SetMasked(const String& Shown, const std::vector<bool>& Filled);
  // Puts a user's change on the window, remembering the text before it.
  void CommitMaskedEdit(const String& Shown, const std::vector<bool>& Filled, int Caret);
  // The longest start of Inserted that fits the limit after Rest.
  String FitAfter(const String& Rest, const String& Inserted) const;
  void ClipboardAction(std::uint32_t Msg);
  void RouteContextMenu();
  void ApplyMultiLineOptions();
  String ShownText() const;
  void SetShownText(const String& Value);
  String mask_;
  rtl::TEditMask engine_;
  int leftMargin_ = 0, rightMargin_ = 0;
  // Multi-line mode keeps the formatting rectangle's top and bottom too.
  int topMargin_ = 0, bottomMargin_ = 0;
  TAlignment alignment_ = taLeftJustify;
  TBorderStyle borderStyle_ = bsSingle;
  bool multiLine_ = false;
  bool wordWrap_ = true;
  bool maxLengthInBytes_ = false;
  mutable std::vector<bool> filled_;
  mutable String filledFor_;
  // The text before the last change the user made, for Ctrl+Z.
  bool canUndo_ = false;
  String undoShown_;
  std::vector<bool> undoFilled_;
  int undoCaret_ = 0;
};

}  // namespace ui
