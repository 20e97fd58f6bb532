#include "doorlock/DoorlockMessageHandlerUnit.h"

#include <stdexcept>

#include "common/DateTime.h"
#include "common/Text.h"
#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/CardIssue.h"
#include "host/LogLines.h"
#include "host/RequestCounters.h"
#include "host/SysOptionUnit.h"

using DoorlockMessageHandlerUnit::TResponse;

namespace {

// Positions 0 to 10 of an IssueCard request; 0 is not read.
constexpr size_t kIssueCardValues = 11;
constexpr size_t kRoomCodePosition = 4;

// A decimal integer is true when it is not zero; "True" and "False" in any letter case;
// any other text is false.
bool CopyFlag(const std::string& value) {
  const std::string text = korvel::Trim(value);
  if (korvel::EqualIgnoringCase(text, "True")) return true;
  size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (i == text.size()) return false;
  bool non_zero = false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    non_zero |= text[i] != '0';
  }
  return non_zero;
}

// The value at `position` as the program keeps every text taken from a request: through
// GBK and back, so what GBK cannot hold is "?", whether written as itself or as a reference.
std::string ValueAt(const korvel::XmlRequest& root, size_t position) {
  return korvel::ThroughGbk(root.Children[position].Value);
}

void Fill(TResponse& response, bool success, const char* success_message,
          const char* failure_message) {
  response.ResultCode = success ? "200" : "500";
  response.ResultMessage = success ? success_message : failure_message;
}

}  // namespace

std::string TResponse::ToXml() const {
  return "<DoorResponse><RequestID>" + RequestID + "</RequestID><ResultCode>" + ResultCode +
         "</ResultCode><ResultMessage>" + ResultMessage + "</ResultMessage><CardNo>" +
         std::to_string(CardNo) + "</CardNo></DoorResponse>";
}

void TDoorlockMessageHandler::HandleRequest(TConnection& connection,
                                            const std::string& RequestText) {
  // Lines with nothing between them that waits go into the log together: the first two
  // once the request is parsed, the rest before the reply goes out, so the log holds the
  // whole request by the time the PMS has its answer.
  TLogLines log;
  log.Add("收到消息: \r\n" + RequestText);
  TResponse response;
  int64_t card_no = 0;
  const korvel::XmlRequest root = korvel::ParseRequest(RequestText);
  const std::string type = korvel::Trim(root.Attribute("type"));
  TRequestTally tally(type);
  log.Add("执行操作->");
  log.Write();
  bool answered = true;
  if (type == "IssueCard") {
    const bool written = IssueCard(root, card_no);
    const std::string room_code = ValueAt(root, kRoomCodePosition);
    Fill(response, written, "发卡成功", "发卡失败");
    response.CardNo = card_no;
    log.Add("房间(" + room_code + (written ? ")发卡成功" : ")发卡失败"));
  } else if (type == "ReadCard") {
    const bool read = ReadCard(card_no);
    Fill(response, read, "读卡成功", "读卡失败");
    if (read) response.CardNo = card_no;
    log.Add(read ? "读卡成功，卡号为：" + std::to_string(card_no) : "读卡失败");
  } else if (type == "EraseCard") {
    const bool erased = EraseCard();
    Fill(response, erased, "注销卡成功 ", "注销卡失败 ");
    log.Add(erased ? "注销卡成功" : "注销卡失败");
  } else {
    answered = false;
  }
  log.Add("完成一次操作");
  log.Write();
  if (answered) SendResponse(connection, response);
  tally.Served(answered && response.ResultCode == "200");
}

bool TDoorlockMessageHandler::IssueCard(const korvel::XmlRequest& root, int64_t& CardNo) {
  if (root.Children.size() < kIssueCardValues)
    throw std::runtime_error("IssueCard request with fewer than eleven values");
  const TSysOption& options = *SysOption;
  const auto date_time = [&root](size_t date, size_t time) {
    return korvel::StrToDateTime(ValueAt(root, date) + " " + ValueAt(root, time));
  };
  const TCardIssue issue{
      .RegisterId = ValueAt(root, 1),
      .BuildingCode = ValueAt(root, 2),
      .FloorCode = ValueAt(root, 3),
      .RoomCode = ValueAt(root, 4),
      .GuestName = ValueAt(root, 5),
      .CheckIn = korvel::AddMinutes(date_time(6, 7), -int64_t{options.DelayMinutes}),
      .CheckOut = korvel::AddMinutes(date_time(8, 9), options.DelayMinutes2),
      .IsCopy = CopyFlag(ValueAt(root, 10))};
  return IssueGuestCard(issue, korvel::Now, CardNo);
}

bool TDoorlockMessageHandler::ReadCard(int64_t& CardNo) {
  DoorlockGuard device;
  return device && device->ReadCard(CardNo);
}

bool TDoorlockMessageHandler::EraseCard() {
  DoorlockGuard device;
  return device && device->EraseCard();
}

void TDoorlockMessageHandler::SendResponse(TConnection& connection, const TResponse& response) {
  // The program's text is UTF-8 already: the reply goes out as it stands.
  connection.WriteReply(response.ToXml());
}
