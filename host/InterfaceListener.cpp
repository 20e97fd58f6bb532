/*
 * Ties the PMS listener to the run's mode: start and stop lines go to show_line_, the listening
 * limits come from SysOption, and each connection gets a fresh handler from the mode.
 */
#include "host/InterfaceListener.h"

#include "host/ErrorBox.h"
#include "host/LogFileUnit.h"
#include "host/SysOptionUnit.h"

const char kListenerStopLine[] = "接口监听服务器已经停止。";

TInterfaceListener::TInterfaceListener(const TModeOperations& mode, TInfoMemo* info_memo,
                                       TShowLine show_line)
    : mode_(mode),
      info_memo_(info_memo),
      show_line_(std::move(show_line)),
      listener_(WriteLog) {}

void TInterfaceListener::StartServer(std::function<void()> before_serving) {
  show_line_(mode_.start_line);
  try {
    // SysOption->*mode_.port_no reads the mode's own port member through a pointer-to-member.
    listener_.Start(
        {SysOption->*mode_.port_no, SysOption->AllowedClients, SysOption->MaxConnectionsPerClient},
        [this] { return mode_.make_handler(info_memo_); }, std::move(before_serving));
  } catch (const std::exception& error) {
    ShowErrorBox(error);
  }
}

void TInterfaceListener::StopServer() {
  listener_.Stop();
  show_line_(kListenerStopLine);
}
