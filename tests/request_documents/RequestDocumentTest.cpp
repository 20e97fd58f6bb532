// What counts as a request document, the same in every mode: each handler behind a real
// listener on loopback, with no device or back end attached, so that a served request
// still gets its failure reply.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PmsLoopback.h"
#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "member/MemberMessageHandlerUnit.h"
#include "police/PoliceMessageHandlerUnit.h"

namespace {

struct ModeCase {
  const char* name;
  const char* type;  // a request the mode serves
  THandlerFactory make_handler;
  bool reads_the_document;
};

// Each case with every quoted "TYPE" standing for the mode's request type; the two first
// children make a complete member-card read.
std::string Request(std::string text, const std::string& type) {
  for (size_t at = text.find("\"TYPE\""); at != std::string::npos;
       at = text.find("\"TYPE\"", at + type.size()))
    text.replace(at + 1, 4, type);
  return text;
}

TEST(RequestDocumentTest, OnlyWellFormedDocumentsAreServed) {
  const char* served[] = {
      "<R type=\"TYPE\"><I/><F>1</F><V>a &amp; &#x53D1; &lt;b&gt;</V></R>",
      // A document type that declares nothing that could change the request is harmless.
      "<!DOCTYPE R><R type=\"TYPE\"><I/><F>1</F><V>x</V></R>",
      "<!DOCTYPE R [<!ATTLIST R x CDATA #IMPLIED>]><R type=\"TYPE\"><I/><F>1</F><V>x</V></R>",
  };
  const char* not_well_formed[] = {
      // A document type never supplies what a request says: its type least of all.
      "<!DOCTYPE R [<!ENTITY t \"TYPE\">]><R type=\"&t;\"><I/><F>1</F></R>",
      "<!DOCTYPE R [<!ATTLIST R type CDATA \"TYPE\">]><R><I/><F>1</F></R>",
      "<!DOCTYPE R [<!ATTLIST R type CDATA #FIXED \"TYPE\">]><R type=\"TYPE\"><I/><F>1</F></R>",
      "<!DOCTYPE R [<!ENTITY v \"1\">]><R type=\"TYPE\"><I/><F>&v;</F></R>",
      "<!DOCTYPE R [<!ENTITY % p \"\">]><R type=\"TYPE\"><I/><F>1</F></R>",
      "<R type=\"TYPE\"><I/><F>1</F><V>a & b</V></R>",
      "<R type=\"TYPE\"><I/><F>1</F><V>&nbsp;</V></R>",
      "<!DOCTYPE R SYSTEM \"r.dtd\"><R type=\"TYPE\"><I/><F>1</F><V>&x;</V></R>",
      "<R type=\"TYPE\" x=\"1\" x=\"2\"><I/><F>1</F></R>",
      "<R type=\"TYPE\" x=\"a<b\"><I/><F>1</F></R>",
      "<R type=\"TYPE\"><I/><F>1</F></R>text after the root",
      "<R type=\"TYPE\"><I/><F>1</F></R><R type=\"TYPE\"/>",
      "<R type=\"TYPE\"><I/><F>1</F><V>\x01</V></R>",
      "<R type=\"TYPE\"><I/><F>1</F><V>&#0;</V></R>",
      "<R type=\"TYPE\"><I/><F>1</F><V>&#x1;</V></R>",
      "<R type=\"TYPE\"><I/><F>1</F><V>&#x110000;</V></R>",
      "<R type=\"TYPE\"><I/><F>1</F><V>&#xD800;</V></R>",
      "<R type=\"TYPE\"><I/><F>1</F><V></W></R>",
  };
  const ModeCase modes[] = {
      {"door lock", "ReadCard", [] { return std::make_unique<TDoorlockMessageHandler>(nullptr); },
       true},
      {"member card", "ReadMemberCard",
       [] { return std::make_unique<TMemberMessageHandler>(nullptr); }, true},
      // The police reply never depends on what the request says.
      {"police", "any", [] { return std::make_unique<TPoliceMessageHandler>(nullptr); }, false},
  };
  korvel_test::ScopedLog log;
  for (const ModeCase& mode : modes) {
    SCOPED_TRACE(mode.name);
    korvel_test::LoopbackListener listener(mode.make_handler);
    for (const char* text : served) EXPECT_NE(listener.Exchange(Request(text, mode.type)), "");
    for (const char* text : not_well_formed) {
      const std::string request = Request(text, mode.type);
      EXPECT_EQ(listener.Exchange(request).empty(), mode.reads_the_document) << request;
    }
  }
}

}  // namespace
