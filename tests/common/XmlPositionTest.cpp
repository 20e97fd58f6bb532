/*
 * Checks ParseRequest, which reads a request document into a root with its attributes and an
 * ordered list of children, each holding a decoded Value and the Raw text as written. Comments,
 * CDATA sections and loose text inside the root each take a position of their own. The
 * declaration, processing instructions and comments outside the root take none. Line breaks are
 * kept byte for byte, and anything that is not one well-formed element throws XmlError.
 */
#include <gtest/gtest.h>

#include "common/XmlPosition.h"

namespace korvel {
namespace {

TEST(XmlPositionTest, ReadsTheRequestByPosition) {
  const XmlRequest root = ParseRequest(
      "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
      "<!-- sent by the PMS -->\n"
      "<DoorRequest TYPE=\"IssueCard\" id='7'>\n"
      "  <BuildingCode>  a &lt;&gt;&amp;&apos;&quot; &#21457;&#x5361; </BuildingCode>\n"
      "  <!--note-->\n"
      "  <![CDATA[<raw> ]]>\n"
      "  loose &amp; text\n"
      "  <Empty/>\n"
      "  <Blank>   </Blank>\n"
      "  <Mixed>1<![CDATA[2]]><!--x-->3<Inner>4</Inner></Mixed>\n"
      "  <?pi takes no position?>\n"
      "</DoorRequest>\n"
      "<!-- trailer -->");
  // Attribute names match regardless of case, and a missing attribute reads as an empty string.
  EXPECT_EQ(root.Attribute("type"), "IssueCard");
  EXPECT_EQ(root.Attribute("ID"), "7");
  EXPECT_EQ(root.Attribute("missing"), "");

  // For mixed content, Value joins the text and the CDATA but drops both the comment and the
  // nested element, while Raw keeps all of the inner markup.
  const std::pair<std::string, std::string> children[] = {
      {"  a <>&'\" 发卡 ", "  a &lt;&gt;&amp;&apos;&quot; &#21457;&#x5361; "},
      {"note", "note"},
      {"<raw> ", "<raw> "},
      {"\n  loose & text\n  ", "\n  loose &amp; text\n  "},
      {"", ""},
      {"   ", "   "},
      {"123", "1<![CDATA[2]]><!--x-->3<Inner>4</Inner>"},
  };
  // ASSERT stops the test here, so the loop below never indexes past either array.
  ASSERT_EQ(root.Children.size(), std::size(children));
  for (size_t i = 0; i < root.Children.size(); ++i) {
    EXPECT_EQ(root.Children[i].Value, children[i].first) << "position " << i;
    EXPECT_EQ(root.Children[i].Raw, children[i].second) << "position " << i;
  }
}

TEST(XmlPositionTest, KeepsLineBreaksAsWritten) {
  const XmlRequest root = ParseRequest(
      "<r>\r\n<a>1\r\n2\r3\n4&#13;&#10;5</a><!--6\r\n7--><![CDATA[8\r\n9]]>\r\n10\r\n</r>");
  // Character references decode to CR LF, and bare CR, bare LF and CRLF are all kept as written,
  // never normalized.
  const std::string values[] = {"1\r\n2\r3\n4\r\n5", "6\r\n7", "8\r\n9", "\r\n10\r\n"};
  ASSERT_EQ(root.Children.size(), std::size(values));
  for (size_t i = 0; i < root.Children.size(); ++i)
    EXPECT_EQ(root.Children[i].Value, values[i]) << "position " << i;
}

TEST(XmlPositionTest, RejectsWhatIsNoRequestDocument) {
  // In order: empty input, no element, only a comment, an unclosed element, a mismatched end tag,
  // and an unquoted attribute value.
  const char* cases[] = {"", "not xml", "<!-- only a comment -->", "<a>", "<a></b>", "<a x=1/>"};
  for (const char* text : cases) EXPECT_THROW(ParseRequest(text), XmlError) << text;
}

}  // namespace
}  // namespace korvel
