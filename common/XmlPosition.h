// Reading a request document by position, the way every handler of the system reads
// one: the root is the first element at the top level, whatever its name; its children
// are counted in document order, elements, comments, CDATA sections and text that is
// not only white space each taking one position; names are never looked at.
#pragma once

#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel {

// Raised when a request is not XML or has no root element.
class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a UTF-8 text into `doc` keeping comments, CDATA and blank-only element
// content, and returns the root element. Throws XmlError.
pugi::xml_node ParseRequestRoot(pugi::xml_document& doc, const std::string& text);

// The value of the attribute whose name matches `name` without regard to letter case;
// empty when there is none.
std::string AttributeNoCase(pugi::xml_node node, const std::string& name);

// The children of `parent` that take a position, in document order.
std::vector<pugi::xml_node> PositionalChildren(pugi::xml_node parent);

// A child's value: the text of an element (its character data and CDATA, blanks
// kept, entity and character references resolved), or the content of a comment,
// CDATA section or text node.
std::string NodeValue(pugi::xml_node node);

}  // namespace korvel
