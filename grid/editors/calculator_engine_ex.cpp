#include "grid/editors/calculator_engine_ex.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/ui/core/clipboard.h"
#include "platform/runtime/convert.h"

namespace grid {

namespace {

bool IsBinaryOperator(char16_t c) { return c == u'*' || c == u'+' || c == u'-' || c == u'/'; }

bool InDoubleRange(long double V) { return V == 0 || (std::fabs(V) <= DBL_MAX && std::fabs(V) >= DBL_MIN); }

// Numbers the calculator itself showed beyond double's range read back in
// extended precision; anything else the platform's conversion judges (and
// raises for).
long double TextToValue(const String& Text, const rtl::TFormatSettings& fs) {
  const String t = rtl::Trim(Text);
  double d = 0;
  if (rtl::TryStrToFloat(t, d, fs) && std::isfinite(d) && InDoubleRange(d)) return d;
  std::string ascii;
  for (char16_t c : t) {
    if (c == fs.DecimalSeparator) c = u'.';
    if (c > 0x7F) {
      ascii.clear();
      break;
    }
    ascii.push_back(static_cast<char>(c));
  }
  if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);
  long double v = 0;
  const char* end = ascii.data() + ascii.size();
  const auto r = std::from_chars(ascii.data(), end, v, std::chars_format::general);
  if (!ascii.empty() && r.ec == std::errc() && r.ptr == end && std::isfinite(v)) return v;
  return rtl::StrToFloat(t, fs);
}

// The general form for a value double cannot hold: 15 significant digits,
// trailing zeros dropped, "E" and the exponent without a plus sign.
String ExtendedToText(long double Value, const rtl::TFormatSettings& fs) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, 14);
  const std::string text(buf, r.ptr);
  const std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  const int exponent = std::stoi(text.substr(e + 1));
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  String out;
  for (char c : mantissa) out.push_back(c == '.' ? fs.DecimalSeparator : static_cast<char16_t>(c));
  out += u'E';
  for (char c : std::to_string(exponent)) out.push_back(static_cast<char16_t>(c));
  return out;
}

}  // namespace

String CalculatorValueToText(long double Value, const rtl::TFormatSettings& Settings) {
  if (!InDoubleRange(Value)) return ExtendedToText(Value, Settings);
  return rtl::FloatToStrF(static_cast<double>(Value), rtl::TFloatFormat::ffGeneral, 15, 0, Settings);
}

TCalculatorEngineEx::TCalculatorEngineEx() : settings_(rtl::FormatSettings()) {}

long double TCalculatorEngineEx::DisplayValue() const {
  if (status_ == csErrorEx) return 0;
  return TextToValue(displayText_, settings_);
}

void TCalculatorEngineEx::SetDisplayValue(long double Value) {
  // Beyond even extended precision there is no number left to show.
  if (!std::isfinite(Value)) {
    ShowError();
    return;
  }
  displayText_ = CalculatorValueToText(Value, settings_);
}

void TCalculatorEngineEx::BeginEntry() {
  if (status_ != csFirstEx) return;
  status_ = csValidEx;
  displayText_ = u"0";
}

void TCalculatorEngineEx::ShowError() {
  status_ = csErrorEx;
  displayText_ = u"Error";
}

void TCalculatorEngineEx::ClearCalculator() {
  status_ = csFirstEx;
  SetDisplayValue(0);
  operator_ = u'=';
  operand_ = 0;
  UpdateEqualButton();
}

void TCalculatorEngineEx::UpdateEqualButton() {
  // Any pending operation on a typed entry computes on Enter, whatever the
  // left operand: after 0 - 3 the answer is -3, not the 3 on display.
  equalCaption_ = (status_ == csValidEx && IsBinaryOperator(operator_)) ? u"=" : u"Ok";
}

void TCalculatorEngineEx::DoCopy() { ui::Clipboard()->SetAsText(displayText_); }

void TCalculatorEngineEx::Paste() {
  ui::TClipboard* clipboard = ui::Clipboard();
  if (!clipboard->HasFormat(ui::CF_TEXT) && !clipboard->HasFormat(ui::CF_UNICODETEXT)) return;
  // Convert first: a text that is not a number leaves the display as it was.
  const long double value = TextToValue(clipboard->AsText(), settings_);
  SetDisplayValue(value);
}

void TCalculatorEngineEx::Wheel(bool Up) {
  if (status_ == csErrorEx) return;
  SetDisplayValue(DisplayValue() + (Up ? 1 : -1));
}

void TCalculatorEngineEx::ProcessKey(char16_t Key) {
  if (Key >= u'a' && Key <= u'z') Key = static_cast<char16_t>(Key - 32);
  if (status_ == csErrorEx && Key != u'C') Key = 0;

  if (Key != 0 && (Key == settings_.DecimalSeparator || Key == u'.' || Key == u',')) {
    BeginEntry();
    if (displayText_.find(settings_.DecimalSeparator) == String::npos)
      displayText_ += settings_.DecimalSeparator;
    return;
  }

  switch (Key) {
    case 3:
      DoCopy();
      break;
    case 22:
      Paste();
      break;
    case 8:
      BeginEntry();
      if (displayText_.size() == 1 || (displayText_.size() == 2 && displayText_[0] == u'-'))
        displayText_ = u"0";
      else
        displayText_.pop_back();
      break;
    case u'0':
    case u'1':
    case u'2':
    case u'3':
    case u'4':
    case u'5':
    case u'6':
    case u'7':
    case u'8':
    case u'9': {
      BeginEntry();
      if (displayText_ == u"0") displayText_.clear();
      if (displayText_.find(u'E') != String::npos) break;
      const std::size_t limit = (!displayText_.empty() && displayText_[0] == u'-') ? 16 : 15;
      if (displayText_.size() < limit) displayText_ += Key;
      break;
    }
    case 13:
    case u'%':
    case u'*':
    case u'+':
    case u'-':
    case u'/':
    case u'=': {
      if (status_ == csValidEx) {
        status_ = csFirstEx;
        long double x = DisplayValue();
        if (Key == u'%') {
          if (operator_ == u'*' || operator_ == u'/')
            x = x / 100;
          else if (operator_ == u'+' || operator_ == u'-')
            x = operand_ * x / 100;
        }
        switch (operator_) {
          case u'*':
            SetDisplayValue(operand_ * x);
            break;
          case u'+':
            SetDisplayValue(operand_ + x);
            break;
          case u'-':
            SetDisplayValue(operand_ - x);
            break;
          case u'/':
            if (x == 0)
              ShowError();
            else
              SetDisplayValue(operand_ / x);
            break;
          default:
            break;
        }
      }
      operator_ = Key;
      operand_ = DisplayValue();
      break;
    }
    case 27:
    case u'C':
      ClearCalculator();
      break;
    case u'I':
      SetDisplayValue(-DisplayValue());
      break;
    case u'R': {
      status_ = csFirstEx;
      const long double v = DisplayValue();
      if (v == 0)
        ShowError();
      else
        SetDisplayValue(1 / v);
      break;
    }
    case u'S': {
      status_ = csFirstEx;
      const long double v = DisplayValue();
      if (v < 0)
        ShowError();
      else
        SetDisplayValue(std::sqrt(v));
      break;
    }
    default:
      break;
  }
  UpdateEqualButton();
}

}  // namespace grid
