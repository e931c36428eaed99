/*
 * Writes HTML and inline SVG into one growing string: Escape makes text safe for elements and
 * attribute values, replacing control bytes and invalid UTF-8 with U+FFFD, and FormatNumber and
 * FormatCoordinate render numbers. Writer appends tags to its buffer and keeps a stack of open tag
 * names, so Close needs no name and always ends the innermost open element. Finish closes whatever
 * is still open and hands over the buffer.
 */
#include "html/markup.h"

#include <array>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace html {
namespace {

// HTML's void elements: they take no end tag. Everything else written empty
// is SVG, which closes itself with "/>".
bool IsVoidElement(std::string_view tag) {
  // Empty writes these with a bare ">" and every other tag with "/>".
  static constexpr std::array<std::string_view, 8> kVoid = {"meta", "br",  "hr",  "img",
                                                            "link", "col", "wbr", "input"};
  for (const std::string_view name : kVoid) {
    if (name == tag) return true;
  }
  return false;
}

// Elements after whose end tag a line break keeps the page readable as text.
bool EndsLine(std::string_view tag) {
  static constexpr std::array<std::string_view, 22> kBlock = {
      "html",    "head",  "body", "section", "figure", "figcaption", "table", "tr",
      "thead",   "tbody", "svg",  "g",       "p",      "div",        "h1",    "h2",
      "details", "ul",    "li",   "dl",      "style",  "title"};
  for (const std::string_view name : kBlock) {
    if (name == tag) return true;
  }
  return false;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at text[i], or 0 when it is not
// one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead < 0x80) return 1;
  // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4 only values
  // past U+10FFFF, so they are rejected here.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i + k) & 0x3Fu);
  }
  // Two-byte overlongs are already excluded by the lead range; for example, E0 80 80 decodes to 0,
  // which is below 0x800 and so is overlong.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  // C1 controls and noncharacters are parse errors in HTML too.
  const bool c1 = code >= 0x80 && code <= 0x9F;
  // The mask catches the last two code points of every plane, e.g. U+FFFE, U+1FFFF and U+10FFFF.
  const bool noncharacter = (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFEu) == 0xFFFEu;
  if (c1 || noncharacter) return 0;
  return length;
}

}  // namespace

std::string FormatNumber(double value, int decimals) {
  // Non-finite values get a fixed placeholder instead of digits.
  if (!std::isfinite(value)) return "\xE2\x80\x93";
  std::string text = fmt::format("{:.{}f}", value, decimals);
  // -0.04 rounded to one decimal is "-0.0": a sign without a value.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string FormatCoordinate(double value) {
  if (!std::isfinite(value)) return "0";
  // One decimal, then trailing zeros and a bare point are trimmed: 12.04 gives "12.0" and then
  // "12"; -0.04 gives "0".
  std::string text = FormatNumber(value, 1);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        ++i;
        continue;
      case '<':
        out += "&lt;";
        ++i;
        continue;
      case '>':
        out += "&gt;";
        ++i;
        continue;
      case '"':
        out += "&quot;";
        ++i;
        continue;
      case '\'':
        out += "&#39;";
        ++i;
        continue;
      default:
        break;
    }
    const auto byte = static_cast<std::uint8_t>(c);
    // Checked before UTF-8 decoding because Utf8Length accepts every byte below 0x80, these
    // controls included.
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F) {
      out += kReplacement;
      ++i;
      continue;
    }
    const std::size_t length = Utf8Length(text, i);
    // Only one byte is skipped, so the bytes after a bad lead are tried again as the start of a
    // valid sequence.
    if (length == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

// The tag is left unterminated so that Open can add ">" and Empty can add ">" or "/>".
void Writer::OpenTag(Name tag, Attributes attributes) {
  out_ += '<';
  out_ += tag.view();
  for (const Attribute& attribute : attributes) {
    out_ += ' ';
    out_ += attribute.name.view();
    out_ += "=\"";
    out_ += Escape(attribute.value);
    out_ += '"';
  }
  // Counts every element started, whether by Open or by Empty.
  ++element_count_;
}

Writer& Writer::Open(Name tag, Attributes attributes) {
  OpenTag(tag, attributes);
  out_ += '>';
  open_.push_back(tag.view());
  return *this;
}

Writer& Writer::Close() {
  // A Close with nothing open writes nothing.
  if (open_.empty()) return *this;
  const std::string_view tag = open_.back();
  open_.pop_back();
  out_ += "</";
  out_ += tag;
  out_ += '>';
  if (EndsLine(tag)) out_ += '\n';
  return *this;
}

Writer& Writer::Empty(Name tag, Attributes attributes) {
  OpenTag(tag, attributes);
  out_ += IsVoidElement(tag.view()) ? ">" : "/>";
  return *this;
}

Writer& Writer::Text(std::string_view text) {
  out_ += Escape(text);
  return *this;
}

Writer& Writer::Element(Name tag, Attributes attributes, std::string_view text) {
  return Open(tag, attributes).Text(text).Close();
}

// The counter is incremented first, so the first id is "prefix-1", and ids from one Writer never
// repeat.
std::string Writer::NewId(std::string_view prefix) { return fmt::format("{}-{}", prefix, ++ids_); }

std::string Writer::Finish() {
  while (!open_.empty()) Close();
  return std::move(out_);
}

}  // namespace html
