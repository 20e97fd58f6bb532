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

// Each case with "TYPE" standing for the mode's request type; the two first children
// make a complete member-card read.
std::string Request(std::string text, const std::string& type) {
  return text.replace(text.find("TYPE"), 4, type);
}

TEST(RequestDocumentTest, OnlyWellFormedDocumentsAreServed) {
  const char kServed[] = "<R type=\"TYPE\"><I/><F>1</F><V>a &amp; &#x53D1; &lt;b&gt;</V></R>";
  const char* not_well_formed[] = {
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
    EXPECT_NE(listener.Exchange(Request(kServed, mode.type)), "");
    for (const char* text : not_well_formed) {
      const std::string request = Request(text, mode.type);
      EXPECT_EQ(listener.Exchange(request).empty(), mode.reads_the_document) << request;
    }
  }
}

}  // namespace
