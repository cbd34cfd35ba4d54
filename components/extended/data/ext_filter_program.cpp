#include "components/extended/data/ext_filter_program.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/codepage.h"
#include "platform/runtime/format_settings.h"

namespace ext {

using db::TFieldType;

namespace {

bool HasMaskChar(std::u16string_view s) { return s.find_first_of(u"*?") != std::u16string_view::npos; }

// Pages that decode a byte below 0x80 as that same character; the wide
// pages and UTF-7 read such bytes otherwise.
bool AsciiReadsAsItself(std::uint32_t Page) {
  switch (Page) {
    case rtl::CP_UTF16LE:
    case rtl::CP_UTF16BE:
    case rtl::CP_UTF32LE:
    case rtl::CP_UTF32BE:
    case rtl::CP_UTF7:
      return false;
    default:
      return true;
  }
}

template <class T>
T ReadValue(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// A number token, or a sign before one: the same value every time the tree
// asks, whatever the format settings.
bool IsNumberConstant(TNode* Node) {
  if (!Node) return false;
  if (Node->Kind() == TNodeKind::nkUnary)
    return (Node->Operator() == u'-' || Node->Operator() == u'+') && IsNumberConstant(Node->Operand(0));
  return Node->Kind() == TNodeKind::nkConstant &&
         (Node->Token()->Token() == tkNumber || Node->Token()->Token() == tkInteger);
}

}  // namespace

void TExtFilterProgram::Clear() {
  nodes_.clear();
  operands_.clear();
  texts_.clear();
  floatFields_.clear();
  root_ = -1;
  separatorMatters_ = false;
  wildcards_ = false;
}

bool TExtFilterProgram::Compile(TNode* Tree, bool WildcardMatching, const TFindField& FindField) {
  Clear();
  if (!Tree) return false;
  wildcards_ = WildcardMatching;
  findField_ = &FindField;
  const int root = Build(Tree);
  findField_ = nullptr;
  if (root < 0) {
    Clear();
    return false;
  }
  root_ = root;
  return true;
}

int TExtFilterProgram::Add(TOp Op, int A, int B) {
  nodes_.push_back({Op, A, B});
  return static_cast<int>(nodes_.size()) - 1;
}

// Only nodes whose value is a Boolean: logic over Booleans stays logic
// (over integers it would be bitwise), and a Boolean is what passes.
int TExtFilterProgram::Build(TNode* Node) {
  if (!Node) return -1;
  if (Node->Kind() == TNodeKind::nkUnary && Node->Operator() == u'!') {
    const int a = Build(Node->Operand(0));
    return a < 0 ? -1 : Add(opNot, a, -1);
  }
  if (Node->Kind() != TNodeKind::nkBinary) return -1;
  const char16_t op = Node->Operator();
  if (op == u'&' || op == u'|') {
    const int a = Build(Node->Operand(0));
    if (a < 0) return -1;
    const int b = Build(Node->Operand(1));
    return b < 0 ? -1 : Add(op == u'&' ? opAnd : opOr, a, b);
  }
  if (op == u'<' || op == u'>' || op == u'=') return Comparison(op, Node->Operand(0), Node->Operand(1));
  return -1;
}

int TExtFilterProgram::Comparison(char16_t Op, TNode* Left, TNode* Right) {
  if (!Left || !Right) return -1;
  const std::size_t operands = operands_.size(), floats = floatFields_.size();
  const int a = NumberOperand(Left);
  const int b = a < 0 ? -1 : NumberOperand(Right);
  if (a >= 0 && b >= 0) {
    const auto isDouble = [this](int i) { return !operands_[static_cast<std::size_t>(i)].constant.isInt; };
    if (Op == u'=' && wildcards_ && (isDouble(a) || isDouble(b))) separatorMatters_ = true;
    return Add(Op == u'<' ? opLess : Op == u'>' ? opGreater : opEqual, a, b);
  }
  operands_.resize(operands);
  floatFields_.resize(floats);
  // A text field equal to a text.
  if (Op != u'=' || !wildcards_) return -1;
  const bool fieldLeft = Left->Kind() == TNodeKind::nkVariable;
  TNode* field = fieldLeft ? Left : Right;
  TNode* key = fieldLeft ? Right : Left;
  if (field->Kind() != TNodeKind::nkVariable || key->Kind() != TNodeKind::nkConstant ||
      key->Token()->Token() != tkString)
    return -1;
  TFieldSlot slot;
  if (!(*findField_)(field->Token()->Str(), slot) || slot.field->DataType() != db::ftString ||
      !dynamic_cast<const db::TStringField*>(slot.field))
    return -1;
  Variant value;
  if (!ConstantValue(key, value) || value.VarType() != rtl::varUString) return -1;
  TTextTest t;
  t.offset = slot.offset;
  t.bytes = static_cast<std::size_t>(slot.field->DataSize());
  t.fieldLeft = fieldLeft;
  t.key = value.AsString();
  t.keyWild = HasMaskChar(t.key);
  t.keyAscii = std::all_of(t.key.begin(), t.key.end(), [](char16_t c) { return c < 0x80; });
  if (t.keyAscii) t.keyBytes.assign(t.key.begin(), t.key.end());
  texts_.push_back(std::move(t));
  return Add(opTextEqual, static_cast<int>(texts_.size()) - 1, -1);
}

int TExtFilterProgram::NumberOperand(TNode* Node) {
  TOperand o;
  if (Node->Kind() == TNodeKind::nkVariable) {
    TFieldSlot slot;
    if (!(*findField_)(Node->Token()->Str(), slot)) return -1;
    o.field = true;
    o.offset = slot.offset;
    o.type = slot.field->DataType();
    switch (o.type) {
      case db::ftSmallint:
      case db::ftInteger:
      case db::ftWord:
      case db::ftAutoInc:
      case db::ftLargeint:
        if (!dynamic_cast<const db::TIntegerField*>(slot.field)) return -1;
        o.constant.isInt = true;
        break;
      case db::ftFloat: {
        const auto* f = dynamic_cast<const db::TFloatField*>(slot.field);
        if (!f) return -1;
        floatFields_.push_back(f);
        break;
      }
      default:
        return -1;
    }
  } else {
    Variant v;
    if (!IsNumberConstant(Node) || !ConstantValue(Node, v)) return -1;
    switch (v.VarType()) {
      case rtl::varSmallint:
      case rtl::varInteger:
      case rtl::varInt64:
        o.constant.isInt = true;
        o.constant.i = v.AsInt64();
        break;
      case rtl::varDouble:
        o.constant.d = v.AsDouble();
        break;
      default:
        return -1;
    }
  }
  operands_.push_back(o);
  return static_cast<int>(operands_.size()) - 1;
}

bool TExtFilterProgram::ConstantValue(TNode* Node, Variant& Value) {
  // The tree's own conversion: a constant that cannot convert (an integer
  // out of range) fails every record's evaluation, which the tree answers.
  try {
    Node->Eval(Value);
    return true;
  } catch (...) {
    return false;
  }
}

bool TExtFilterProgram::Ready() {
  if (root_ < 0) return false;
  for (const db::TFloatField* f : floatFields_)
    if (f->Currency()) return false;
  if (separatorMatters_) {
    const char16_t s = rtl::FormatSettings().DecimalSeparator;
    if (s == u'*' || s == u'?') return false;
  }
  asciiAsItself_ = AsciiReadsAsItself(rtl::SystemCodePage());
  return true;
}

bool TExtFilterProgram::Run(int Node, const std::uint8_t* Data) const {
  const TNodeCode& n = nodes_[static_cast<std::size_t>(Node)];
  switch (n.op) {
    case opAnd:
      return Run(n.a, Data) && Run(n.b, Data);
    case opOr:
      return Run(n.a, Data) || Run(n.b, Data);
    case opNot:
      return !Run(n.a, Data);
    case opTextEqual:
      return TextEqual(texts_[static_cast<std::size_t>(n.a)], Data);
    default:
      break;
  }
  const TNumber l = NumberOf(operands_[static_cast<std::size_t>(n.a)], Data);
  const TNumber r = NumberOf(operands_[static_cast<std::size_t>(n.b)], Data);
  // No value is below every value and equal only to no value.
  if (l.null || r.null) return n.op == opLess ? l.null : n.op == opGreater ? r.null : l.null && r.null;
  if (l.isInt && r.isInt) return n.op == opLess ? l.i < r.i : n.op == opGreater ? l.i > r.i : l.i == r.i;
  // NaN is neither below, above nor equal to anything, as in the tree.
  const double x = l.isInt ? static_cast<double>(l.i) : l.d;
  const double y = r.isInt ? static_cast<double>(r.i) : r.d;
  return n.op == opLess ? x < y : n.op == opGreater ? x > y : x == y;
}

TExtFilterProgram::TNumber TExtFilterProgram::NumberOf(const TOperand& Operand,
                                                       const std::uint8_t* Data) const {
  if (!Operand.field) return Operand.constant;
  const std::uint8_t* slot = Data + Operand.offset;
  TNumber v;
  v.isInt = Operand.constant.isInt;
  if (!slot[0]) {
    v.null = true;
    return v;
  }
  switch (Operand.type) {
    case db::ftSmallint:
      v.i = ReadValue<std::int16_t>(slot + 1);
      break;
    case db::ftWord:
      v.i = ReadValue<std::uint16_t>(slot + 1);
      break;
    case db::ftLargeint:
      v.i = ReadValue<std::int64_t>(slot + 1);
      break;
    case db::ftFloat:
      v.d = ReadValue<double>(slot + 1);
      break;
    default:
      v.i = ReadValue<std::int32_t>(slot + 1);
      break;
  }
  return v;
}

bool TExtFilterProgram::TextEqual(const TTextTest& T, const std::uint8_t* Data) const {
  const std::uint8_t* slot = Data + T.offset;
  const char* stored = reinterpret_cast<const char*>(slot + 1);
  // An empty text is no value, equal to no text.
  if (!slot[0] || stored[0] == 0) return false;
  // The text ends at its first zero or with the slot. Plain: ASCII without
  // mask characters.
  std::size_t len = 0;
  bool ascii = true, wild = false;
  for (; len < T.bytes; ++len) {
    const auto c = static_cast<unsigned char>(stored[len]);
    if (c == 0) break;
    if (c >= 0x80)
      ascii = false;
    else if (c == '*' || c == '?')
      wild = true;
  }
  String text;
  if (ascii && asciiAsItself_) {
    // Plain text against a key without masks: the bytes decide, nothing
    // decoded (a key with other characters cannot equal it).
    if (!wild && !T.keyWild)
      return T.keyAscii && len == T.keyBytes.size() && std::memcmp(stored, T.keyBytes.data(), len) == 0;
    text.assign(stored, stored + len);
  } else {
    text = rtl::AnsiToString(std::string_view(stored, len));
  }
  // The tree's rule: a mask on one side only matches the other side's text
  // against it; a mask on the right wins; else the texts must be equal.
  const String& l = T.fieldLeft ? text : T.key;
  const String& r = T.fieldLeft ? T.key : text;
  const bool lw = T.fieldLeft ? HasMaskChar(text) : T.keyWild;
  const bool rw = T.fieldLeft ? T.keyWild : HasMaskChar(text);
  if (lw && !rw) return MatchesMask(r, l);
  if (rw) return MatchesMask(l, r);
  return l == r;
}

}  // namespace ext
