// Reading a request document by position, the way every handler of the system reads
// one: the root is the first element at the top level, whatever its name; its children
// are counted in document order, elements, comments, CDATA sections and text that is
// not only white space each taking one position; names are never looked at.
//
// The text must be a well-formed XML document (checked by Expat): a bare "&", an
// undefined entity, a repeated attribute, a character XML forbids, anything but
// comments and processing instructions after the root, and the like are refused. So is a
// document type that declares an entity or an attribute's default: only the predefined
// entities and character references are resolved.
// Thread-safe; nothing is shared between calls.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvel {

// Raised when a text is not a well-formed XML document.
class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One child of the root that takes a position.
struct XmlChild {
  // For an element, its own character data and CDATA sections (not those of elements
  // inside it); for a comment, CDATA section or text, its content. References are
  // resolved; line breaks stay as written (CR LF is not made LF).
  std::string Value;
  // The content exactly as written between the element's tags, references unresolved;
  // for a comment, CDATA section or text, its content as written.
  std::string Raw;
};

// The root element of a request.
struct XmlRequest {
  std::vector<std::pair<std::string, std::string>> Attributes;  // name, value
  std::vector<XmlChild> Children;                               // in document order

  // The value of the attribute whose name matches `name` without regard to letter case;
  // empty when there is none.
  std::string Attribute(const std::string& name) const;
};

// Parses a UTF-8 text (an encoding named in its declaration is not looked at) and
// returns its root. Throws XmlError, naming the fault and its line.
XmlRequest ParseRequest(const std::string& text);

}  // namespace korvel
