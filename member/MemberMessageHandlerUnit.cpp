#include "member/MemberMessageHandlerUnit.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "backend/BackEndCall.h"
#include "common/Numbers.h"
#include "common/Text.h"
#include "common/XmlPosition.h"
#include "host/LogFileUnit.h"
#include "host/RequestCounters.h"
#include "member/BaseMemberUnit.h"

namespace MemberMessageHandlerUnit {

std::string TResponse::ToXml() const {
  return "<DoorResponse><RequestID>" + RequestID + "</RequestID><ResultCode>" + ResultCode +
         "</ResultCode><ResultMessage>" + ResultMessage + "</ResultMessage><CardNo>" + CardNo +
         "</CardNo><ExpireDate>" + ExpireDate + "</ExpireDate><GuestName>" + GuestName +
         "</GuestName><Score>" + Score + "</Score><Password>" + Password +
         "</Password></DoorResponse>";
}

}  // namespace MemberMessageHandlerUnit

namespace {

using MemberMessageHandlerUnit::TResponse;
using Children = std::vector<korvel::XmlChild>;

// A child's text as the program keeps every value taken from a request: through GBK
// and back, since a character reference may name a character GBK cannot hold.
std::string ChildText(const Children& children, size_t position) {
  return korvel::ThroughGbk(children.at(position).Value);
}

// A child's integer, read from its content as written: "&#49;" is no integer.
std::optional<int32_t> IntegerAt(const Children& children, size_t position) {
  return korvel::ParseDecimal(children.at(position).Raw);
}

// The optional channel child: -1, the hotel's own card, when absent or not an integer.
int32_t ChannelAt(const Children& children, size_t position) {
  if (position >= children.size()) return -1;
  return IntegerAt(children, position).value_or(-1);
}

// A text handed out by the back end (GBK, null meaning empty), in UTF-8.
std::string FromBackEnd(const char* gbk) { return gbk ? korvel::GbkToUtf8(gbk) : ""; }

bool GbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool GbkTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE); }

// Only the ASCII digits and letters of the back end's card number, in order: back ends
// hand out numbers with separators, blanks or other decorations. Both bytes of a GBK
// character are dropped, though its second byte may look like an ASCII letter; a high
// byte that no trail byte follows is dropped alone.
std::string CleanCardNo(const char* gbk) {
  std::string clean;
  for (const char* p = gbk; p && *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (GbkLead(c) && GbkTrail(static_cast<unsigned char>(p[1]))) {
      ++p;
    } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      clean.push_back(static_cast<char>(c));
    }
  }
  return clean;
}

// Each answers the request and gives whether the reply says success.
bool WriteMemberCard(TConnection& connection, const Children& children) {
  if (children.size() < 5) throw std::runtime_error("WriteMemberCard needs five elements");
  const std::string card_no = ChildText(children, 1);
  const std::string extra_a = ChildText(children, 2);
  const std::string extra_b = ChildText(children, 3);
  const std::string extra_c = ChildText(children, 4);
  const int32_t channel = ChannelAt(children, 5);

  bool written = false;
  if (MemberBackEnd) {
    const std::string gbk_card_no = korvel::Utf8ToGbk(card_no);
    const std::string gbk_a = korvel::Utf8ToGbk(extra_a);
    const std::string gbk_b = korvel::Utf8ToGbk(extra_b);
    const std::string gbk_c = korvel::Utf8ToGbk(extra_c);
    written = CallBackEnd(WriteLog, "WriteCard", [&] {
      return MemberBackEnd->WriteCard(gbk_card_no.c_str(), gbk_a.c_str(), gbk_b.c_str(),
                                      gbk_c.c_str(), channel);
    });
  }

  TResponse response;
  response.CardNo = card_no;
  if (written) {
    response.ResultCode = "200";
    response.ResultMessage = "写卡成功";
    WriteLog("写卡成功,卡号为:" + card_no);
  } else {
    response.ResultCode = "500";
    response.ResultMessage = "写卡失败";
    WriteLog("写卡失败,卡号为:" + card_no);
  }
  TMemberMessageHandler::SendResponse(connection, response);
  return written;
}

bool ReadMemberCard(TConnection& connection, const Children& children) {
  if (children.size() < 2) throw std::runtime_error("ReadMemberCard needs two elements");
  const std::optional<int32_t> flag = IntegerAt(children, 1);
  if (!flag) throw std::runtime_error("The read flag is not an integer");
  const int32_t channel = ChannelAt(children, 2);

  const char* card_no = nullptr;
  const char* password = nullptr;
  const char* expire_date = nullptr;
  const char* guest_name = nullptr;
  const char* score = nullptr;
  const bool read = MemberBackEnd && CallBackEnd(WriteLog, "ReadCard", [&] {
                      return MemberBackEnd->ReadCard(*flag == 1, card_no, password, expire_date,
                                                     guest_name, score, channel);
                    });

  TResponse response;
  if (read) {
    response.ResultCode = "200";
    response.ResultMessage = "读卡成功";
    response.CardNo = CleanCardNo(card_no);
    response.Password = FromBackEnd(password);
    response.ExpireDate = FromBackEnd(expire_date);
    response.GuestName = FromBackEnd(guest_name);
    response.Score = FromBackEnd(score);
    WriteLog("读卡成功，卡号为：" + response.CardNo);
  } else {
    response.ResultCode = "500";
    response.ResultMessage = "读卡失败";
    WriteLog("读卡失败");
  }
  TMemberMessageHandler::SendResponse(connection, response);
  return read;
}

}  // namespace

void TMemberMessageHandler::HandleRequest(TConnection& connection, const std::string& RequestText) {
  WriteLog("收到消息: \r\n" + RequestText);
  const korvel::XmlRequest root = korvel::ParseRequest(RequestText);
  const std::string type = korvel::Trim(root.Attribute("type"));
  TRequestTally tally(type);
  if (type == "WriteMemberCard")
    tally.Served(WriteMemberCard(connection, root.Children));
  else if (type == "ReadMemberCard")
    tally.Served(ReadMemberCard(connection, root.Children));
}

void TMemberMessageHandler::SendResponse(TConnection& connection,
                                         const MemberMessageHandlerUnit::TResponse& response) {
  connection.WriteReply(response.ToXml());
}
