#include "common/XmlPosition.h"

#include <strings.h>

namespace korvel {
namespace {

bool BlankOnly(const char* s) {
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
  return true;
}

}  // namespace

pugi::xml_node ParseRequestRoot(pugi::xml_document& doc, const std::string& text) {
  const unsigned options = pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata;
  pugi::xml_parse_result result =
      doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
  if (!result) throw XmlError(result.description());
  for (pugi::xml_node node : doc.children())
    if (node.type() == pugi::node_element) return node;
  throw XmlError("No root element");
}

std::string AttributeNoCase(pugi::xml_node node, const std::string& name) {
  for (pugi::xml_attribute a : node.attributes())
    if (strcasecmp(a.name(), name.c_str()) == 0) return a.value();
  return "";
}

std::vector<pugi::xml_node> PositionalChildren(pugi::xml_node parent) {
  std::vector<pugi::xml_node> children;
  for (pugi::xml_node child : parent.children()) {
    switch (child.type()) {
      case pugi::node_element:
      case pugi::node_comment:
      case pugi::node_cdata:
        children.push_back(child);
        break;
      case pugi::node_pcdata:
        if (!BlankOnly(child.value())) children.push_back(child);
        break;
      default:
        break;
    }
  }
  return children;
}

std::string NodeValue(pugi::xml_node node) {
  if (node.type() != pugi::node_element) return node.value();
  std::string value;
  for (pugi::xml_node part : node.children())
    if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) value += part.value();
  return value;
}

}  // namespace korvel
