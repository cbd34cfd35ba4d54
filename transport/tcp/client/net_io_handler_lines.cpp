// The text, line and typed-value operations of the I/O handler, over its
// block reads and writes.
#include <algorithm>
#include <cstring>

#include "transport/tcp/core/net_exception.h"
#include "transport/tcp/client/net_io_handler.h"
#include "transport/tcp/stack/net_stack.h"
#include "platform/classes/scoped_change.h"
#include "platform/classes/string_list.h"

namespace net {

namespace {
TNetTextEncodingRef ByteEncodingOf(const TNetIOHandler& handler, TNetTextEncodingRef given) {
  if (given) return given;
  if (handler.DefaultByteEncoding()) return handler.DefaultByteEncoding();
  return TextEncodingFor(EncodingASCII);
}

TNetTextEncodingRef TextEncodingOf(const TNetIOHandler& handler, TNetTextEncodingRef given) {
  if (given) return given;
  if (handler.DefaultTextEncoding()) return handler.DefaultTextEncoding();
  return TextEncodingFor(EncodingOSDefault);
}

template <class T>
T TakeRaw(TNetIOHandler& handler) {
  TNetBytes bytes;
  handler.ReadBlock(bytes, sizeof(T));
  T raw;
  std::memcpy(&raw, bytes.data(), sizeof raw);
  return raw;
}

rtl::String Decode(const TNetTextEncodingRef& encoding, const TNetBytes& bytes) {
  const TNetWideChars chars = encoding->DecodeBytes(bytes);
  return rtl::String(chars.begin(), chars.end());
}
}  // namespace

void TNetIOHandler::WriteText(const rtl::String& text, TNetTextEncodingRef byteEncoding) {
  if (text.empty()) return;
  WriteBlock(ByteEncodingOf(*this, byteEncoding)->EncodeChars(text));
}

void TNetIOHandler::WriteLine(const rtl::String& text, TNetTextEncodingRef byteEncoding) {
  WriteText(text + u"\r\n", byteEncoding);
}

void TNetIOHandler::WriteDotStuffedLine(const rtl::String& text, TNetTextEncodingRef byteEncoding) {
  WriteLine(!text.empty() && text[0] == u'.' ? u"." + text : text, byteEncoding);
}

void TNetIOHandler::WriteOctet(std::uint8_t value) { WriteBlock(TNetBytes{value}); }

void TNetIOHandler::WriteCharacter(char16_t value, TNetTextEncodingRef byteEncoding) {
  WriteBlock(ByteEncodingOf(*this, byteEncoding)->EncodeChars(&value, 1));
}

void TNetIOHandler::WriteInteger16(std::int16_t value, bool convert) {
  std::uint16_t raw = static_cast<std::uint16_t>(value);
  if (convert) raw = GlobalStack()->HostToNet16(raw);
  WriteBlock(RawToBytes(&raw, sizeof raw));
}

void TNetIOHandler::WriteInteger32(std::int32_t value, bool convert) {
  std::uint32_t raw = static_cast<std::uint32_t>(value);
  if (convert) raw = GlobalStack()->HostToNet32(raw);
  WriteBlock(RawToBytes(&raw, sizeof raw));
}

void TNetIOHandler::WriteInteger64(std::int64_t value, bool convert) {
  std::uint64_t raw = static_cast<std::uint64_t>(value);
  if (convert) raw = GlobalStack()->HostToNet64(raw);
  WriteBlock(RawToBytes(&raw, sizeof raw));
}

std::uint8_t TNetIOHandler::ReadOctet() { return TakeRaw<std::uint8_t>(*this); }

std::int32_t TNetIOHandler::ReadInteger32(bool convert) {
  std::uint32_t raw = TakeRaw<std::uint32_t>(*this);
  if (convert) raw = GlobalStack()->NetToHost32(raw);
  return static_cast<std::int32_t>(raw);
}

std::int64_t TNetIOHandler::ReadInteger64(bool convert) {
  std::uint64_t raw = TakeRaw<std::uint64_t>(*this);
  if (convert) raw = GlobalStack()->NetToHost64(raw);
  return static_cast<std::int64_t>(raw);
}

namespace {
// Waits, as a block read does, until at least `count` bytes are buffered.
void WaitBuffered(TNetIOHandler& handler, std::int32_t count) {
  while (handler.InBuffer().Size() < count) {
    const std::int32_t r = handler.FillInBuffer(false, NetTimeoutDefault, true);
    if (r > 0 && handler.InBuffer().Size() >= count) break;
    handler.CheckDisconnected(true, true);
  }
}

bool HasReplacement(const TNetWideChars& units) {
  return std::find(units.begin(), units.end(), u'\uFFFD') != units.end();
}

// One character's UTF-16 units. Bytes are looked at one at a time and taken
// only once they belong to the character: a byte that cannot continue a
// broken sequence stays for the next read, and the broken sequence becomes
// one U+FFFD. Never more than the encoding needs for two units.
TNetWideChars ReadCharacterUnits(TNetIOHandler& handler, const TNetTextEncodingRef& encoding) {
  const std::int32_t most = std::max(encoding->MaxByteCountFor(2), 1);
  TNetBytes bytes;
  for (;;) {
    const auto have = static_cast<std::int32_t>(bytes.size());
    WaitBuffered(handler, have + 1);
    TNetBytes candidate;
    handler.InBuffer().ExtractBytes(candidate, have + 1, false, 0);
    const TNetWideChars units = encoding->DecodeBytes(candidate);
    const bool partial = encoding->EndsInPartialCharacter(candidate.data(), have + 1);
    if (!units.empty() && !HasReplacement(units) && !partial) {
      // A high surrogate whose next unit is no low one is broken too; that
      // next unit starts the following character.
      if (units.size() >= 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF &&
          (units[1] < 0xDC00 || units[1] > 0xDFFF)) {
        handler.InBuffer().Discard(std::max(encoding->ByteCountOf(units.data(), 1), 1));
        return {u'\uFFFD'};
      }
      handler.InBuffer().Discard(have + 1);
      return units;
    }
    if (!partial) {
      // A single byte that is wrong on its own is taken; after a sequence
      // that went wrong, the byte that broke it is left.
      handler.InBuffer().Discard(have > 0 ? have : 1);
      return {u'\uFFFD'};
    }
    if (have + 1 >= most) {
      handler.InBuffer().Discard(have + 1);
      return {u'\uFFFD'};
    }
    bytes = std::move(candidate);
  }
}
}  // namespace

char TNetIOHandler::ReadCharacter(TNetTextEncodingRef byteEncoding, TNetTextEncodingRef textEncoding) {
  const TNetWideChars units = ReadCharacterUnits(*this, ByteEncodingOf(*this, byteEncoding));
  if (units.empty()) return '\0';
  const TNetBytes local = TextEncodingOf(*this, textEncoding)->EncodeChars(units);
  return local.empty() ? '\0' : static_cast<char>(local[0]);
}

void TNetIOHandler::WriteLines(const ui::TStrings& lines, bool writeCount, TNetTextEncodingRef byteEncoding) {
  const bool opened = !IsWriteBuffering();
  if (opened) OpenWriteBuffer(-1);
  try {
    if (writeCount) WriteInteger32(lines.Count(), true);
    for (std::int32_t i = 0; i < lines.Count(); ++i) WriteLine(lines.Get(i), byteEncoding);
    if (opened) CloseWriteBuffer();
  } catch (...) {
    if (opened) CancelWriteBuffer();
    throw;
  }
}

namespace {
// The terminator at or after `from`, only where a code unit starts (counted
// from the line's start): in UTF-16 the bytes of LF also sit inside other
// characters.
std::int32_t FindTerminator(const TNetBuffer& buffer, const TNetBytes& terminator, std::int32_t from,
                            std::int32_t unit) {
  from -= from % unit;
  while (from < buffer.Size()) {
    const std::int32_t found = buffer.IndexOfBytes(terminator, from);
    if (found < 0 || found % unit == 0) return found;
    from = found + (unit - found % unit);
  }
  return -1;
}
}  // namespace

bool TNetIOHandler::DropLongLineRest(const TNetBytes& terminator, std::int32_t unit, std::int32_t timeout,
                                     std::uint64_t start) {
  const auto termLength = static_cast<std::int32_t>(terminator.size());
  while (dropLongLine_) {
    const std::int32_t size = inBuffer_->Size();
    const std::int32_t found = size > 0 ? FindTerminator(*inBuffer_, terminator, 0, unit) : -1;
    if (found >= 0) {
      inBuffer_->Discard(found + termLength);
      dropLongLine_ = false;
      return true;
    }
    // What may be the start of a terminator split across arrivals stays.
    std::int32_t drop = size - (termLength - 1);
    drop -= drop % unit;
    if (drop > 0) inBuffer_->Discard(drop);
    CheckDisconnected(true, true);
    lineTimedOut_ = FillInBuffer(true, timeout, false) == -1;
    if (!lineTimedOut_ && timeout >= 0)
      lineTimedOut_ = TicksElapsed(start, Ticks64()) >= static_cast<std::uint64_t>(timeout);
    if (lineTimedOut_) return false;
  }
  return true;
}

rtl::String TNetIOHandler::ReadLine(const rtl::String& terminator, std::int32_t timeout,
                                    std::int32_t maxLength, TNetTextEncodingRef byteEncoding) {
  const TNetTextEncodingRef encoding = ByteEncodingOf(*this, byteEncoding);
  if (maxLength < 0) maxLength = maxLineLength_;
  const rtl::String term = terminator.empty() ? rtl::String(u"\n") : terminator;
  const TNetBytes termBytes = encoding->EncodeChars(term);
  const auto termLength = static_cast<std::int32_t>(termBytes.size());
  const std::int32_t unit = std::max(encoding->CodeUnitSize(), 1);
  lineWasSplit_ = false;
  lineTimedOut_ = false;
  std::int32_t searchFrom = 0;
  std::int32_t found = -1;
  const std::uint64_t start = Ticks64();
  // The rest of a line refused as too long goes before the next line is read.
  if (!DropLongLineRest(termBytes, unit, timeout, start)) return {};
  for (;;) {
    const std::int32_t size = inBuffer_->Size();
    if (size > 0) {
      found = searchFrom < size ? FindTerminator(*inBuffer_, termBytes, searchFrom, unit) : -1;
      // A terminator split across two arrivals is still found.
      searchFrom = std::max(size - (termLength - 1), 0);
    }
    if (maxLength > 0 && (found > maxLength || (found == -1 && searchFrom > maxLength))) {
      if (maxLineAction_ == maException) {
        // The refused line is dropped through its terminator (now, or by the
        // next read when it has not come yet), so the next read gets the
        // line after it instead of the same refusal again.
        if (found >= 0) {
          inBuffer_->Discard(found + termLength);
        } else {
          dropLongLine_ = true;
          std::int32_t drop = size - (termLength - 1);
          drop -= drop % unit;
          if (drop > 0) inBuffer_->Discard(drop);
        }
        RaiseNet<ENetReadLnMaxLineLengthExceeded>("rsreadlnmaxlinelengthexceeded");
      }
      lineWasSplit_ = true;
      const std::int32_t most = std::max(maxLength - maxLength % unit, unit);
      TNetBytes part;
      inBuffer_->ExtractBytes(part, most, false, 0);
      // The part ends before a character the limit cuts in two; both halves
      // would decode as U+FFFD and the character would be lost. A limit
      // shorter than one character still takes what it allows.
      std::int32_t take = most;
      while (take > unit && encoding->EndsInPartialCharacter(part.data(), take)) take -= unit;
      if (encoding->EndsInPartialCharacter(part.data(), take)) take = most;
      part.resize(static_cast<std::size_t>(take));
      inBuffer_->Discard(take);
      return Decode(encoding, part);
    }
    if (found == -1) {
      CheckDisconnected(true, true);
      lineTimedOut_ = FillInBuffer(true, timeout, false) == -1;
      if (!lineTimedOut_ && timeout >= 0)
        lineTimedOut_ = TicksElapsed(start, Ticks64()) >= static_cast<std::uint64_t>(timeout);
      if (lineTimedOut_) return {};
      continue;
    }
    TNetBytes line;
    inBuffer_->ExtractBytes(line, found + termLength, false);
    line.resize(static_cast<std::size_t>(found));
    if (term == u"\n") {
      // With LF a CR before it goes too, in the encoding's own bytes.
      const TNetBytes cr = encoding->EncodeChars(rtl::String(u"\r"));
      if (!cr.empty() && line.size() >= cr.size() && std::equal(cr.begin(), cr.end(), line.end() - cr.size()))
        line.resize(line.size() - cr.size());
    }
    return Decode(encoding, line);
  }
}

rtl::String TNetIOHandler::ReadNonEmptyLine(std::int32_t attemptLimit, TNetTextEncodingRef byteEncoding) {
  for (std::int32_t attempt = 0; attempt < attemptLimit; ++attempt) {
    rtl::String line = ReadLine(u"\n", NetTimeoutDefault, -1, byteEncoding);
    std::size_t first = 0;
    std::size_t last = line.size();
    while (first < last && line[first] <= u' ') ++first;
    while (last > first && line[last - 1] <= u' ') --last;
    if (last > first) return line.substr(first, last - first);
    if (lineTimedOut_) RaiseNet<ENetReadTimeout>("rsreadtimeout");
  }
  RaiseNet<ENetReadLnWaitMaxAttemptsExceeded>("rsreadlnwaitmaxattemptsexceeded");
}

rtl::String TNetIOHandler::ReadAllText(TNetTextEncodingRef byteEncoding) {
  StartWork(wmRead);
  rtl::String text;
  try {
    if (IsConnected()) {
      // Short waits, but a peer silent for longer than the read time-out
      // (when there is one) ends the read as a peer that closes does.
      std::uint64_t lastArrival = Ticks64();
      for (;;) {
        const std::int32_t got = FillInBuffer(false, 250, false);
        if (got == 0) break;
        if (got > 0) {
          lastArrival = Ticks64();
        } else if (readTimeout_ > 0 &&
                   TicksElapsed(lastArrival, Ticks64()) >= static_cast<std::uint64_t>(readTimeout_)) {
          break;
        }
      }
      TNetBytes all;
      inBuffer_->ExtractBytes(all, -1, false);
      text = Decode(ByteEncodingOf(*this, byteEncoding), all);
    }
  } catch (...) {
    // Reading until the peer closes ends however the connection ends.
  }
  FinishWork(wmRead);
  return text;
}

rtl::String TNetIOHandler::ReadEchoedLine(const rtl::String& mask, bool echo, std::int32_t tabWidth,
                                          std::int32_t maxLength, TNetTextEncodingRef byteEncoding,
                                          TNetTextEncodingRef textEncoding) {
  const TNetTextEncodingRef encoding = ByteEncodingOf(*this, byteEncoding);
  // The text side only matters for the 8-bit form; the line is kept in wide
  // characters so a multi-byte character arrives whole.
  (void)textEncoding;
  if (maxLength < 0) maxLength = maxLineLength_;
  rtl::String text;
  bool ended = false;
  while (!ended) {
    const TNetWideChars units = ReadCharacterUnits(*this, encoding);
    // A character may decode to more than one unit; each is looked at, so a
    // line end is never swallowed with what came before it.
    for (std::size_t i = 0; i < units.size(); ++i) {
      const char16_t ch = units[i];
      if (ch == u'\n') {
        ended = true;
        break;
      }
      // A surrogate pair is one character, appended and echoed whole.
      const std::size_t width = ch >= 0xD800 && ch <= 0xDBFF && i + 1 < units.size() &&
                                        units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF
                                    ? 2
                                    : 1;
      const rtl::String character(units.begin() + static_cast<std::ptrdiff_t>(i),
                                  units.begin() + static_cast<std::ptrdiff_t>(i + width));
      i += width - 1;
      if (static_cast<std::int32_t>(text.size()) > maxLength) continue;
      if (ch == 8) {
        if (!text.empty()) {
          text.pop_back();
          if (echo) WriteText(u"\b \b", encoding);
        }
      } else if (ch == 9 && tabWidth > 0) {
        const rtl::String spaces(
            static_cast<std::size_t>(tabWidth - static_cast<std::int32_t>(text.size()) % tabWidth), u' ');
        text += spaces;
        if (echo) WriteText(spaces, encoding);
      } else if (ch != u'\r' && ch != 27) {
        text += character;
        if (echo) WriteText(mask.empty() ? character : mask, encoding);
      }
    }
  }
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) text.pop_back();
  if (echo) WriteLine({}, encoding);
  return text;
}

namespace {
// Runs the capture loop; `take` stores one accepted line.
template <class Take>
std::int32_t CaptureInto(TNetIOHandler& handler, const rtl::String& delimiter, bool dotTransparency,
                         const TNetTextEncodingRef& encoding, Take take) {
  std::int32_t count = 0;
  for (;;) {
    rtl::String line = handler.ReadLine(u"\n", NetTimeoutDefault, -1, encoding);
    if (line == delimiter) return count;
    if (handler.CaptureLineLimit() > 0 && count > handler.CaptureLineLimit())
      RaiseNet<ENetMaxCaptureLineExceeded>("rsmaximumnumberofcapturelineexceeded");
    if (dotTransparency && line.size() >= 2 && line[0] == u'.' && line[1] == u'.') line.erase(0, 1);
    ++count;
    take(line);
  }
}
}  // namespace

std::int32_t TNetIOHandler::CaptureLines(ui::TStrings& destination, const rtl::String& delimiter,
                                         bool dotTransparency, TNetTextEncodingRef byteEncoding) {
  const TNetTextEncodingRef encoding = ByteEncodingOf(*this, byteEncoding);
  StartWork(wmRead);
  ui::TScopeExit finish([this] { FinishWork(wmRead); });
  ui::TUpdateLock lock(destination);
  return CaptureInto(*this, delimiter, dotTransparency, encoding,
                     [&](const rtl::String& line) { destination.Add(line); });
}

std::int32_t TNetIOHandler::CaptureLines(rtl::TStream& destination, const rtl::String& delimiter,
                                         bool dotTransparency, TNetTextEncodingRef byteEncoding) {
  const TNetTextEncodingRef encoding = ByteEncodingOf(*this, byteEncoding);
  StartWork(wmRead);
  ui::TScopeExit finish([this] { FinishWork(wmRead); });
  return CaptureInto(*this, delimiter, dotTransparency, encoding, [&](const rtl::String& line) {
    const TNetBytes bytes = encoding->EncodeChars(line + u"\r\n");
    destination.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  });
}

}  // namespace net
