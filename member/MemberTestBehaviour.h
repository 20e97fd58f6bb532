// What the member-card test dialog does, with no toolkit: one call on MemberBackEnd per
// button, the channel its combo box text selects, and the texts a read hands back. The
// dialog's layout is kMemberTestFormLayout; a view builds the window from it and forwards
// each click here.
//
// Window thread only. No lock of ours is taken: the back end serialises what it must. A
// message box the back end raises during a call is shown once the call has returned, so
// none is on screen while the back end holds a lock of its own. What a back end throws is
// passed on after that, for the view to show. Buttons do nothing without a back end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/FormLayout.h"

// UTF-8 texts of a read for the two edit boxes; empty for a text the back end left null.
struct TMemberCardShown {
  std::string CardNo, Password;
};

class TMemberTestBehaviour {
 public:
  // -1, the hotel's own card, when the text is exactly "酒店会员卡"; 11 for any other text.
  static int32_t Channel(std::string_view channel_text);

  // Results are not looked at.
  void OpenPort() const;
  void ClosePort() const;
  void Beep() const;
  // Reads with ReadFlag false; what was handed out is shown whatever the result.
  TMemberCardShown ReadCard(std::string_view channel_text) const;
  // Writes `card_no` (UTF-8; passed in GBK, null when empty) with null extras.
  void WriteCard(std::string_view card_no, std::string_view channel_text) const;
};

extern const korvel::FormLayout kMemberTestFormLayout;

class TFormView;

// Wires a window built from kMemberTestFormLayout to `behaviour`, for every toolkit: each
// button to its call with the text of ChannelCmb, what a read hands back into CardNoEdit
// and PasswordEdit. An error a back end throws is shown in an error box. Both must
// outlive the window.
void WireMemberTestForm(TFormView& form, const TMemberTestBehaviour& behaviour);
