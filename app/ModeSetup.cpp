/*
 * Builds the TModeOperations that the listener and windows use for one interface mode: the title
 * and start line, which TSysOption port member to read, a factory for the mode's message handler,
 * and the test and settings commands. Each call also registers the mode's request types through
 * KnowRequestTypes. The commands are wrapped so that they check the mode's global back-end pointer
 * each time they run and do nothing while none is attached.
 */
#include "app/ModeSetup.h"

#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "host/MessageBox.h"
#include "host/RequestCounters.h"
#include "member/BaseMemberUnit.h"
#include "member/MemberMessageHandlerUnit.h"
#include "police/BasePoliceUnit.h"
#include "police/PoliceMessageHandlerUnit.h"

namespace {

template <class Handler>
std::unique_ptr<TMessageHandler> MakeHandler(TInfoMemo* info_memo) {
  return std::make_unique<Handler>(info_memo);
}

// `command`, run only while `*attached` points at an object.
template <class T>
std::function<void()> WhileAttached(T* const& attached, std::function<void()> command) {
  // An empty command stays empty, so a caller can still tell that the mode offers none.
  if (!command) return {};
  // The pointer itself is captured by reference, not its value, so a back end attached or cleared
  // after ModeOperationsFor returns is seen at call time. The referenced pointer must outlive the
  // function.
  return [&attached, command = std::move(command)] {
    if (attached) command();
  };
}

}  // namespace

TModeOperations ModeOperationsFor(TInterfaceMode mode, std::function<void()> test_dialog) {
  TModeOperations operations;
  operations.title = InterfaceTitle(mode);
  operations.start_line = ListenerStartLine(mode);
  switch (mode) {
    case TInterfaceMode::Police:
      // A pointer to member, read later from whichever TSysOption the listener is given.
      operations.port_no = &TSysOption::PolicePortNo;
      operations.make_handler = MakeHandler<TPoliceMessageHandler>;
      KnowRequestTypes({kCurrentGuestRequest});
      // Police mode ignores `test_dialog`: its test shows the current guest instead.
      operations.test = WhileAttached(PoliceBackEnd, ShowCurrentGuest);
      operations.settings = WhileAttached(PoliceBackEnd, [] { PoliceBackEnd->ShowSettings(); });
      break;
    case TInterfaceMode::Member:
      operations.port_no = &TSysOption::MemberPortNo;
      operations.make_handler = MakeHandler<TMemberMessageHandler>;
      KnowRequestTypes({"WriteMemberCard", "ReadMemberCard"});
      operations.test = WhileAttached(MemberBackEnd, std::move(test_dialog));
      operations.settings = WhileAttached(MemberBackEnd, [] { MemberBackEnd->ShowSettings(); });
      break;
    case TInterfaceMode::Doorlock:
      operations.port_no = &TSysOption::DoorlockPortNo;
      operations.make_handler = MakeHandler<TDoorlockMessageHandler>;
      KnowRequestTypes({"IssueCard", "ReadCard", "EraseCard"});
      operations.test = WhileAttached(Doorlock, std::move(test_dialog));
      // No device guard here: the settings dialog is modal, and the device takes the
      // guard itself around what it changes.
      operations.settings = WhileAttached(Doorlock, [] { Doorlock->ShowSettings(); });
      break;
  }
  return operations;
}

// Uses PoliceBackEnd without a null check; through operations.test it runs only while one is
// attached. A null guest means no registration and gets an information box, otherwise the guest is
// shown as XML.
void ShowCurrentGuest() {
  const std::string caption = InterfaceTitle(InterfaceMode);
  const std::shared_ptr<const TGuest> guest = PoliceBackEnd->GetCurrentGuest();
  if (!guest) {
    ShowMessageBox({"当前没有旅客登记信息。", caption, TMessageIcon::Information});
    return;
  }
  ShowMessageBox({GuestToXml(*guest), caption, TMessageIcon::None});
}
