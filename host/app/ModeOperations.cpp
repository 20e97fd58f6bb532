#include "host/app/ModeOperations.h"

#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "doorlock/forms/DoorlockTestFormUnit.h"
#include "host/MessageBox.h"
#include "member/MemberMessageHandlerUnit.h"
#include "member/forms/MemberTestFormUnit.h"
#include "police/PoliceMessageHandlerUnit.h"

// Switches on the run-wide InterfaceMode, not a parameter. Doorlock, and any value the switch does
// not name, falls through to the door-lock handler.
std::unique_ptr<TMessageHandler> MakeModeHandler(TInfoMemo* info_memo) {
  switch (InterfaceMode) {
    case TInterfaceMode::Police:
      return std::make_unique<TPoliceMessageHandler>(info_memo);
    case TInterfaceMode::Member:
      return std::make_unique<TMemberMessageHandler>(info_memo);
    case TInterfaceMode::Doorlock:
      break;
  }
  return std::make_unique<TDoorlockMessageHandler>(info_memo);
}

// Returns a plain function for each mode. The empty action after the switch is reached only for a
// value outside the three named.
TMainForm::TTestAction TestActionFor(TInterfaceMode mode) {
  switch (mode) {
    case TInterfaceMode::Police:
      return ShowCurrentGuest;
    case TInterfaceMode::Member:
      return ShowMemberTestForm;
    case TInterfaceMode::Doorlock:
      return ShowDoorlockTestForm;
  }
  return {};
}

void ShowCurrentGuest() {
  const std::string caption = InterfaceTitle(InterfaceMode);
  const std::shared_ptr<const TGuest> guest = PoliceBackEnd->GetCurrentGuest();
  // With no current guest, an information box appears in place of the XML text.
  if (!guest) {
    ShowMessageBox({"当前没有旅客登记信息。", caption, TMessageIcon::Information});
    return;
  }
  ShowMessageBox({GuestToXml(*guest), caption, TMessageIcon::None});
}
