#include <gtest/gtest.h>

#include "common/XmlPosition.h"

namespace korvel {
namespace {

TEST(XmlPositionTest, ReadsTheRequestByPosition) {
  pugi::xml_document doc;
  const pugi::xml_node root = ParseRequestRoot(
      doc,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- sent by the PMS -->\n"
      "<DoorRequest TYPE=\"IssueCard\" id='7'>\n"
      "  <BuildingCode>  a &lt;&gt;&amp;&apos;&quot; &#21457;&#x5361; </BuildingCode>\n"
      "  <!--note-->\n"
      "  <![CDATA[<raw> ]]>\n"
      "  loose text\n"
      "  <Empty/>\n"
      "  <Blank>   </Blank>\n"
      "  <Mixed>1<![CDATA[2]]><!--x-->3<Inner>4</Inner></Mixed>\n"
      "</DoorRequest>\n"
      "<!-- trailer -->");
  EXPECT_STREQ(root.name(), "DoorRequest");
  EXPECT_EQ(AttributeNoCase(root, "type"), "IssueCard");
  EXPECT_EQ(AttributeNoCase(root, "ID"), "7");
  EXPECT_EQ(AttributeNoCase(root, "missing"), "");

  const std::vector<pugi::xml_node> children = PositionalChildren(root);
  const std::string values[] = {
      "  a <>&'\" 发卡 ", "note", "<raw> ", "\n  loose text\n  ", "", "   ", "123"};
  ASSERT_EQ(children.size(), std::size(values));
  for (size_t i = 0; i < children.size(); ++i)
    EXPECT_EQ(NodeValue(children[i]), values[i]) << "position " << i;
}

TEST(XmlPositionTest, RejectsWhatIsNoRequestDocument) {
  const char* cases[] = {"", "not xml", "<!-- only a comment -->", "<a>", "<a></b>", "<a x=1/>"};
  for (const char* text : cases) {
    pugi::xml_document doc;
    EXPECT_THROW(ParseRequestRoot(doc, text), XmlError) << text;
  }
}

}  // namespace
}  // namespace korvel
