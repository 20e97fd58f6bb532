/*
 * Carries out the card test tool's actions against the encoder library, keeping only the status
 * text and the card-button flag for a view to show. Open stores the encoder's handle in
 * rwrf::PortHandle, and Beep, Write, Read and Close pass whatever the last open stored. Write
 * turns trimmed field texts into a key card block, and Read turns a card's block back into field
 * texts. Both beep once on success and twice on failure.
 */
#include "cardtool/CardToolBehaviour.h"

#include <cstdio>

#include "common/Text.h"
#include "encoder/EncoderCalls.h"
#include "encoder/KeyCardBlock.h"

namespace rwrf {
// Starts at -1, so a Beep, Write, Read or Close before any open hands the encoder -1.
int PortHandle = -1;
}  // namespace rwrf

using rwrf::PortHandle;

namespace {

constexpr int kBeepDuration = 10;
constexpr char kValidityFormat[] = "yymmddhhnnss";

// What a write takes from a field: its text without leading and trailing blanks.
std::string Field(const std::string& text) { return korvel::Trim(text); }

void BeepTwice() {
  korvel::encoder::dv_beep(PortHandle, kBeepDuration);
  korvel::encoder::dv_beep(PortHandle, kBeepDuration);
}

}  // namespace

// TDateTime counts in days, so 1.0 / 24 is an hour and 2 is two days: at 10:30, From shows 09:30
// that day and To shows 10:30 two days on.
TCardTool::TValidity TCardTool::InitialValidity(TDateTime now) {
  return {korvel::FormatDateTime(kValidityFormat, now - 1.0 / 24),
          korvel::FormatDateTime(kValidityFormat, now + 2)};
}

void TCardTool::Open(std::string_view port_digit) {
  // The port digit is followed by "1": the default "0" opens com01, that is COM1.
  const std::string settings =
      edition_ == TToolEdition::Full
          ? "com" + korvel::Utf8ToGbk(std::string(port_digit)) + "1:9600,n,8,1"
          : "com1:9600,n,8,1";
  PortHandle = korvel::encoder::opencomm(settings.c_str());
  // A returned 0 fails like a negative one; the handle is stored anyway, and the card buttons stay
  // as they were.
  if (PortHandle <= 0) {
    status_ = "Open COMx error";
    return;
  }
  status_ = "Open com1 OK";
  card_buttons_enabled_ = true;
}

void TCardTool::Beep() const { korvel::encoder::dv_beep(PortHandle, kBeepDuration); }

void TCardTool::Write(const TCardFields& fields) {
  // The termination field only shows the flag; year to minute: the seconds typed into the
  // validity are not written.
  korvel::KeyCardBlock block = korvel::MakeKeyCardBlock({.CardType = Field(fields.CardType),
                                                         .HotelCode = Field(fields.HotelCode),
                                                         .Area = Field(fields.Area),
                                                         .Floor = Field(fields.Floor),
                                                         .Room = Field(fields.Room),
                                                         .SerialNo = Field(fields.SerialNo),
                                                         .ValidFrom = Field(fields.ValidFrom),
                                                         .ValidTo = Field(fields.ValidTo),
                                                         .PeriodFrom = Field(fields.PeriodFrom),
                                                         .PeriodTo = Field(fields.PeriodTo),
                                                         .Extension = Field(fields.Extension)});

  // Any nonzero result is a failure; status_ changes only from here on, so a throw while building
  // the block keeps the old status.
  if (korvel::encoder::wrkey_t5557(PortHandle, block.data()) != 0) {
    status_ = " Wr Card error ";
    BeepTwice();
    return;
  }
  korvel::encoder::dv_beep(PortHandle, kBeepDuration);
  status_ = " Wr Card OK";
}

std::optional<TCardFields> TCardTool::Read() {
  using namespace korvel;
  KeyCardBlock block{};
  const int result = korvel::encoder::rdkey_t5557(PortHandle, block.data());
  if (result != 0) {
    char code[16];
    // At least two hex digits: 26 gives 1A, 5 gives 05 and -1 gives FFFFFFFF, which with its
    // terminator fits the 16 bytes.
    std::snprintf(code, sizeof code, "%.2X", static_cast<unsigned>(result));
    status_ = std::string(" rd card error ") + code;
    BeepTwice();
    return std::nullopt;
  }
  // The texts below fill TCardFields in declaration order, so each must stay at its member's
  // position; Termination always reads "0".
  status_ = "Rd card ok";
  korvel::encoder::dv_beep(PortHandle, kBeepDuration);
  // A card holds each validity to the minute: the seconds position shows "00".
  return TCardFields{DecimalByteText(block, card::kCardType),
                     HexBytesText(block, card::kHotelCode),
                     DecimalByteText(block, card::kArea),
                     DecimalByteText(block, card::kFloor),
                     DecimalByteText(block, card::kRoom),
                     DecimalByteText(block, card::kSerialNo),
                     "0",
                     HexBytesText(block, card::kValidFrom) + "00",
                     HexBytesText(block, card::kValidTo) + "00",
                     HexBytesText(block, card::kPeriodFrom),
                     HexBytesText(block, card::kPeriodTo),
                     DecimalByteText(block, card::kExtension)};
}

void TCardTool::Close() const { korvel::encoder::closecomm(PortHandle); }
