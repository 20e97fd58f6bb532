#include "police/PoliceMessageHandlerUnit.h"

#include <stdexcept>

#include "backend/BackEndCall.h"
#include "common/Numbers.h"
#include "common/Text.h"
#include "host/LogFileUnit.h"
#include "host/RequestCounters.h"

namespace {

std::string Element(const char* name, const std::string& text) {
  return std::string("<") + name + ">" + text + "</" + name + ">";
}

// A guest field (GBK) as an element of the UTF-8 guest text.
std::string Field(const char* name, const std::string& gbk) {
  return Element(name, korvel::GbkToUtf8(gbk));
}

}  // namespace

std::string GuestToXml(const TGuest& guest) {
  // The salutation comes first: without a usable gender code there is no guest text.
  const std::optional<int32_t> gender = korvel::ParseDecimal(guest.GenderID);
  if (!gender)
    throw std::invalid_argument("'" + korvel::GbkToUtf8(guest.GenderID) +
                                "' is not a valid integer value");
  const int64_t salutation = int64_t{*gender} + 1;

  return "<Guest>" + Field("RoomNo", guest.RoomNo) + Field("EnterTime", guest.EnterTime) +
         Element("IdCardTypeID", "11") + Field("IdCardNo", guest.IdCardNo) +
         Field("Name", guest.Name) + Field("Nationality", guest.Nationality) +
         Field("GenderID", guest.GenderID) + Element("SalutationID", std::to_string(salutation)) +
         Field("CountryCode", guest.CountryCode) + Field("ProvinceCode", guest.ProvinceCode) +
         Field("Address", guest.Address) + Field("Birthday", guest.Birthday) + "</Guest>";
}

void TPoliceMessageHandler::HandleRequest(TConnection& connection, const std::string& RequestText) {
  WriteLog("收到消息: \r\n" + RequestText);
  // Every request asks for the current guest, whatever its type.
  TRequestTally tally(kCurrentGuestRequest);
  // Held for the whole reply: the back end may replace its guest meanwhile.
  const std::shared_ptr<const TGuest> guest =
      PoliceBackEnd ? CallBackEnd(WriteLog, "GetCurrentGuest",
                                  [] { return PoliceBackEnd->GetCurrentGuest(); })
                    : nullptr;
  SendResponse(connection, guest.get());
  tally.Served(guest != nullptr);
}

void TPoliceMessageHandler::SendResponse(TConnection& connection, const TGuest* guest) {
  const std::string reply = guest ? "<PoliceResponse>" + GuestToXml(*guest) + "</PoliceResponse>"
                                  : "<PoliceResponse></PoliceResponse>";
  WriteLog("返回结果: \r\n" + reply);
  connection.WriteReply(reply);
}
