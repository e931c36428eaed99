// A writer of HTML and inline SVG that escapes by construction: element and
// attribute names are constants checked when the program is compiled, and
// every text and attribute value goes through the escaper. Only the page
// skeleton (html/page.h) may add its own constant markup (the doctype and
// the style sheet); nothing else can put raw markup into a page.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace html {

// The name of an element or attribute: ASCII letters, digits and '-', not
// empty. Names are compile-time constants (consteval), so a name can never
// come from outside input, and a bad one does not compile. Upper-case
// letters are allowed for SVG's camelCase attributes (viewBox).
class Name {
 public:
  consteval Name(const char* text) : text_(text) {  // NOLINT: implicit by design
    if (text_.empty()) throw "an element or attribute name is empty";
    for (const char c : text_) {
      const bool ok =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
      if (!ok) throw "an element or attribute name holds a character outside [A-Za-z0-9-]";
    }
  }
  constexpr std::string_view view() const { return text_; }

 private:
  std::string_view text_;
};

// A number as text, the same in every locale: '.' as the decimal point, no
// grouping, `decimals` digits after the point, and no "-0". A value that is
// not finite (NaN, infinity) gives "–" (en dash), so it never reads as a
// number.
std::string FormatNumber(double value, int decimals);

// A number for an SVG coordinate or length: at most one decimal (a tenth of
// a pixel at 1:1), a trailing zero dropped ("12.5", "3"). Not finite gives "0": the charts leave
// such values out before they draw, this only keeps a drawing well-formed.
std::string FormatCoordinate(double value);

// `text` escaped for element content and for double-quoted attribute values:
// & < > " ' become character references. Bytes that are not valid UTF-8,
// and control characters other than tab, line feed and carriage return,
// become U+FFFD, so outside input can never make a page invalid.
std::string Escape(std::string_view text);

// An attribute: a constant name and a value, escaped when written.
struct Attribute {
  Attribute(Name attribute_name, std::string_view text) : name(attribute_name), value(text) {}
  Attribute(Name attribute_name, const char* text) : name(attribute_name), value(text) {}
  Attribute(Name attribute_name, const std::string& text) : name(attribute_name), value(text) {}
  // A number, written by FormatCoordinate.
  Attribute(Name attribute_name, double number)
      : name(attribute_name), value(FormatCoordinate(number)) {}
  Attribute(Name attribute_name, int number)
      : name(attribute_name), value(FormatCoordinate(number)) {}

  Name name;
  std::string value;
};

using Attributes = std::initializer_list<Attribute>;

class Page;

// Appends markup to a string. Open and Close nest; Finish closes what is
// still open. HTML's void elements (meta, br, ...) are written without an
// end tag by Empty, SVG's empty elements as "<circle ... />".
class Writer {
 public:
  Writer& Open(Name tag, Attributes attributes = {});
  Writer& Close();
  // An element without content.
  Writer& Empty(Name tag, Attributes attributes = {});
  // Escaped text inside the open element.
  Writer& Text(std::string_view text);
  // Open, Text, Close.
  Writer& Element(Name tag, Attributes attributes, std::string_view text);
  Writer& Element(Name tag, std::string_view text) { return Element(tag, {}, text); }

  // An id not yet used on this page: `prefix`, '-' and a number.
  std::string NewId(std::string_view prefix);

  // How many elements have been written so far (a measure of a drawing's
  // weight for the tests and for thinning).
  std::size_t element_count() const { return element_count_; }
  std::size_t size() const { return out_.size(); }

  // The markup, with every element still open closed.
  std::string Finish();

 private:
  friend class Page;
  // Constant markup of the page skeleton: only a string literal compiled
  // into this library can reach it.
  void AppendConstant(std::string_view markup) { out_ += markup; }
  void OpenTag(Name tag, Attributes attributes);

  std::string out_;
  std::vector<std::string_view> open_;
  std::size_t element_count_ = 0;
  std::size_t ids_ = 0;
};

}  // namespace html
