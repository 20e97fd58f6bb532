// What the card test tool's window does, with no toolkit: the fields it opens with, the
// port it opens, the key card block a write makes from the fields and the fields a read
// makes from a card, the status line and which buttons are enabled. The window's layout
// is CardToolLayout(edition); a view builds the window from it, hands each click the
// fields as typed and shows what comes back.
//
// Window thread only. Encoder and card failures show on the status line alone; a byte
// field that is not a number from 0 to 255 makes Write throw before the encoder is
// called (the view shows the error), and the status line keeps its text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "common/FormLayout.h"

namespace rwrf {

// The tool's encoder port handle: -1 before the first open, then what the last open
// returned (a failed open included); closing keeps it.
extern int PortHandle;

}  // namespace rwrf

// The full edition has the port selector ComboBox1; the plain one always opens com1.
enum class TToolEdition { Full, Plain };

// The card as the window shows it: the characters typed into each field, without the
// separators of the masked ones (hotel code "123456", validity "YYMMDDHHNNSS", daily
// period "HHNN").
struct TCardFields {
  std::string CardType, HotelCode, Area, Floor, Room, SerialNo, Termination;
  std::string ValidFrom, ValidTo, PeriodFrom, PeriodTo, Extension;

  bool operator==(const TCardFields&) const = default;
};

class TCardTool {
 public:
  explicit TCardTool(TToolEdition edition) : edition_(edition) {}

  TToolEdition Edition() const { return edition_; }

  // The validity the window opens with, "YYMMDDHHNNSS": from an hour before `now` to two
  // days after it. The other fields open with their layout's texts.
  struct TValidity {
    std::string From, To;
  };
  static TValidity InitialValidity(TDateTime now);

  const std::string& Status() const { return status_; }
  // Write, read and Beep: disabled until the first open that succeeds, then for good.
  bool CardButtonsEnabled() const { return card_buttons_enabled_; }

  // Opens "com" + `port_digit` + "1:9600,n,8,1" (the full edition; the plain one always
  // "com1:9600,n,8,1"), without closing a port opened before.
  void Open(std::string_view port_digit);
  void Beep() const;
  void Write(const TCardFields& fields);
  // The card's fields; nullopt after a failed read, the fields to stay as they are.
  std::optional<TCardFields> Read();
  // Closes the port, also one never opened; the result is ignored.
  void Close() const;

 private:
  const TToolEdition edition_;
  std::string status_;
  bool card_buttons_enabled_ = false;
};

const korvel::FormLayout& CardToolLayout(TToolEdition edition);

class TFormView;

// Wires a window built from CardToolLayout(tool.Edition()) to `tool`, for every toolkit:
// the validity it opens with, each click handed the fields as typed (a masked edit's
// typed characters alone), then the status line, the buttons' enabled state and the
// fields a read returns shown. EXIT closes the window with TModalResult::Cancel; closing
// the port when the window closes is the view's. An error a click raises is shown through
// ShowToolError, captioned `program_name`. Both must outlive the window.
void WireCardTool(TFormView& form, TCardTool& tool, const std::string& program_name);
