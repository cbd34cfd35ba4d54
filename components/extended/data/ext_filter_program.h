// TExtFilterProgram: a filter expression over a table's stored fields,
// turned into a test that reads a record's data area directly.
//
// A filter is tested on every record of the table. Through the parse tree
// each test boxes every field value and every step's result in a variant
// and decodes every text; a million records then cost far more in the
// boxing than in the comparing. The program covers the shapes filters are
// made of: numeric fields against numbers (and against each other), text
// fields equal to a text (with the filter's wildcards), and not, and, or
// over those. It answers exactly what the tree answers for them; anything
// else (functions, arithmetic on fields, text ordering, other types) leaves
// the program empty and the filter with the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/fields.h"
#include "components/extended/data/ext_expr_parser.h"

namespace ext {

class TExtFilterProgram {
 public:
  // Where a stored field's value lies in a record's data area: its slot, a
  // presence byte followed by the value, at Offset.
  struct TFieldSlot {
    db::TField* field = nullptr;
    std::int32_t offset = -1;
  };
  // Answers the slot of the field a name stands for; false when the name
  // is no stored field the program may read in place.
  using TFindField = std::function<bool(const String& Name, TFieldSlot& Slot)>;

  // Builds the program for Tree (a filter's parse tree; WildcardMatching as
  // the parser's). False, with the program left empty, when the tree holds
  // anything the program does not cover.
  bool Compile(TNode* Tree, bool WildcardMatching, const TFindField& FindField);
  void Clear();
  bool Empty() const { return nodes_.empty(); }
  // Readies the program for the settings of the moment; false when only
  // the tree can tell now (a float field since shown as money, whose values
  // the tree then reads as money, or a decimal separator that is a mask
  // character, which the tree's equality of numbers then reads as a mask).
  bool Ready();
  // The tree's answer for the record whose data area starts at Data, once
  // Ready has answered true and while nothing else has run since.
  bool Passes(const std::uint8_t* Data) const { return Run(root_, Data); }

 private:
  enum TOp : std::uint8_t { opAnd, opOr, opNot, opLess, opGreater, opEqual, opTextEqual };
  struct TNodeCode {
    TOp op;
    // Logic: the operand nodes. Comparisons: the operands. Text equality:
    // a is the test.
    int a = -1, b = -1;
  };
  // A number as the tree sees it: an integer kind compares with an integer
  // kind as 64-bit integers, anything else as doubles.
  struct TNumber {
    bool null = false, isInt = false;
    std::int64_t i = 0;
    double d = 0;
  };
  struct TOperand {
    bool field = false;
    TNumber constant;
    std::int32_t offset = 0;
    db::TFieldType type = db::ftUnknown;
  };
  // A text field equal to a text: the field on the left or the right, as
  // the wildcard rule depends on the side.
  struct TTextTest {
    std::int32_t offset = 0;
    std::size_t bytes = 0;  // the most the stored text can take
    bool fieldLeft = true;
    String key;
    bool keyWild = false;
    // The key's bytes when it is plain ASCII; else empty and keyAscii false.
    bool keyAscii = false;
    std::string keyBytes;
  };

  int Build(TNode* Node);
  int Comparison(char16_t Op, TNode* Left, TNode* Right);
  // A number operand (a numeric field or constant); -1 when it is none.
  int NumberOperand(TNode* Node);
  // The value of a constant the tree converts the same way every time.
  static bool ConstantValue(TNode* Node, Variant& Value);
  int Add(TOp Op, int A, int B);
  bool Run(int Node, const std::uint8_t* Data) const;
  TNumber NumberOf(const TOperand& Operand, const std::uint8_t* Data) const;
  bool TextEqual(const TTextTest& T, const std::uint8_t* Data) const;

  std::vector<TNodeCode> nodes_;
  std::vector<TOperand> operands_;
  std::vector<TTextTest> texts_;
  int root_ = -1;
  // Float fields read: one shown as money gives the tree money values.
  std::vector<const db::TFloatField*> floatFields_;
  // An equality over a double: its text holds the decimal separator,
  // which the wildcard rule reads.
  bool separatorMatters_ = false;
  bool wildcards_ = false;
  // Whether the system page reads a byte below 0x80 as itself, as of Ready.
  bool asciiAsItself_ = true;
  const TFindField* findField_ = nullptr;
};

}  // namespace ext
