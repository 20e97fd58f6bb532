#include "app/InterfaceHost.h"

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/CommandLine.h"
#include "app/ModeSetup.h"
#include "app/PortOpening.h"
#include "app/RecordTools.h"
#include "app/StatusAnnouncer.h"
#include "app/StatusCommand.h"
#include "app/StatusView.h"
#include "common/DateTime.h"
#include "common/ProgramWide.h"
#include "doorlock/DoorLockOptionsUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/store/DatabaseChoice.h"
#include "host/InstallSettings.h"
#include "host/InterfaceListener.h"
#include "host/LogFileUnit.h"
#include "host/LogRetention.h"
#include "host/MessageBox.h"
#include "host/ModeOperations.h"
#include "host/SysOptionUnit.h"
#include "platform/Process.h"
#include "platform/ServiceManager.h"
#include "platform/StopRequests.h"
#include "platform/Utf8Path.h"

namespace {

template <class T>
std::unique_ptr<T> Make(const std::function<std::unique_ptr<T>()>& factory) {
  return factory ? factory() : nullptr;
}

// --init-db: the tables in the database that Option.ini names, or Client.mdb in `dir`.
int InitDatabase(const std::string& dir) {
  TSysOption options(dir + "/Option.ini");
  options.Load();
  try {
    std::cout << InitDoorlockDatabase(dir, options.DatabaseConnection) << "\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "Could not create the record store's tables: " << error.what() << "\n";
    return 1;
  }
}

// The service's name, as the setup registers it.
constexpr char kServiceName[] = "KorvelDoorlock";

void PrintLine(const std::string& line) { std::cout << line << std::endl; }

// A service has no console and no one to show a box to: for the scope's lifetime its
// message boxes go to the daily log.
class TMessagesToLog {
 public:
  TMessagesToLog()
      : previous_(SetMessageSink(
            [](const TMessage& message) { WriteLog(message.caption + ": " + message.text); })) {}
  ~TMessagesToLog() { SetMessageSink(std::move(previous_)); }
  TMessagesToLog(const TMessagesToLog&) = delete;
  TMessagesToLog& operator=(const TMessagesToLog&) = delete;

 private:
  TMessageSink previous_;
};

// A headless run has no operator watching a window: a daily log that cannot be written
// is said once on standard error.
void TellLogFailure(const std::string& folder, const std::string& why) {
  std::cerr << "The daily log cannot be written in " << folder << ": " << why << std::endl;
}

// A data folder where nothing can be written keeps no card record, spool or log: said on
// every channel an operator may watch (the daily log if it still can, standard error,
// which a service manager's journal keeps, the service's status: systemd's STATUS= or the
// Windows event log, a message box when windowed). True when so.
bool SaidDataFolderUnwritable(const std::string& dir, bool windowed) {
  const std::string& problem = DoorlockRecordManager->DataFolderProblem();
  if (problem.empty()) return false;
  const std::string line = "The data folder " + dir + " cannot be written (" + problem +
                           "): no card record, waiting row or log line can be kept there.";
  WriteLog(line);
  std::cerr << line << std::endl;
  korvel::platform::TellServiceStatus(line, korvel::platform::ServiceEvent::kError);
  if (windowed) ShowMessageBox({line, "提示", TMessageIcon::Error});
  return true;
}

// The listener without a window, until a stop request arrives; a service manager is told
// when it serves and when it stops. The listener's lines go to `show_line`. With
// `port_opening`, the port listens at once but takes its first connection only once the
// encoder's port has opened, so that what the opening said (its failure above all) comes
// before any request's lines, as in a windowed start; the line that says it listens waits
// for it too. Returns the exit code: 0 after a stop request, 1 when the port could not be
// taken (its message is shown already).
int RunHeadless(korvel::platform::StopRequests& stop_requests,
                const std::function<void(const std::string&)>& show_line,
                TPortOpening* port_opening, const TStatusView& status_view) {
  const TModeOperations mode = ModeOperationsFor(InterfaceMode, {});
  TInfoMemo no_memo;
  TInterfaceListener listener(mode, &no_memo, show_line);
  if (port_opening)
    listener.StartServer([port_opening] { port_opening->Wait(); });
  else
    listener.StartServer();
  if (port_opening) port_opening->Wait();
  if (!listener.Active()) return 1;
  const std::string listening = "Listening on port " + std::to_string(listener.Port());
  show_line(listening);
  // Only now does a service manager's start return: the port accepts connections.
  korvel::platform::TellServiceReady();
  korvel::platform::TellServiceStatus("Started: " + listening,
                                      korvel::platform::ServiceEvent::kInformation);
  std::optional<TStatusAnnouncer> announcer(std::in_place, status_view);
  // A condition variable rather than a future: ThreadSanitizer runs a signal's handler only
  // while the thread that took the signal is in a wait it knows, and a future waits in a
  // bare futex call, so the stop signal would never reach the watcher.
  std::mutex mutex;
  std::condition_variable stopped;
  bool stop_requested = false;
  stop_requests.OnStop([&] {
    const std::lock_guard lock(mutex);
    stop_requested = true;
    stopped.notify_one();
  });
  std::unique_lock lock(mutex);
  stopped.wait(lock, [&] { return stop_requested; });
  lock.unlock();
  announcer.reset();
  korvel::platform::TellServiceStopping();
  korvel::platform::TellServiceStatus("Stopping", korvel::platform::ServiceEvent::kInformation);
  listener.StopServer();
  return 0;
}

// Returns the exit code of the run.
int Run(int& argc, char** argv, const TCommandLine& line, const TInterfaceHostSetup& setup) {
  // A stop request during start-up waits and ends the run once it is up.
  std::unique_ptr<korvel::platform::StopRequests> stop_requests;
  if (line.headless) stop_requests = std::make_unique<korvel::platform::StopRequests>();
  const std::string option_file = line.dir + "/Option.ini";

  TDoorLockOptions door_lock_options(option_file);
  door_lock_options.Load();
  TProgramWide door_lock_options_set(DoorLockOptions, &door_lock_options);

  TLogFile log_file(LogFileNameFor(line.dir, korvel::Now()));
  if (line.headless) log_file.SetFailureNotice(TellLogFailure);
  TProgramWide log_file_set(LogFile, &log_file);
  std::optional<TMessagesToLog> messages_to_log;
  if (line.service) messages_to_log.emplace();

  TSysOption sys_option(option_file);
  sys_option.Load();
  TProgramWide sys_option_set(SysOption, &sys_option);
  std::optional<TLogRetention> log_retention;
  if (sys_option.LogKeepDays > 0)
    log_retention.emplace(line.dir, sys_option.LogKeepDays, log_file.FileName);

  std::unique_ptr<TDoorlockRecordManager> record_store =
      OpenDoorlockRecordManager(line.dir, sys_option.DatabaseConnection);
  TProgramWide record_store_set(DoorlockRecordManager, record_store.get());

  std::unique_ptr<TWindowedView> windows;
  if (!line.headless) windows = setup.make_windows(argc, argv);
  // A windowed start goes on once the operator has seen it; a headless one fails, so that
  // its service manager shows the failure.
  if (SaidDataFolderUnwritable(line.dir, !line.headless) && line.headless) return 1;

  std::unique_ptr<TBaseMember> member;
  std::unique_ptr<TBasePolice> police;
  try {
    member = Make(setup.make_member_back_end);
    police = Make(setup.make_police_back_end);
  } catch (const std::exception& error) {
    // Standard error gets the line as the run unwinds (RunInterfaceHost), a service's
    // daily log from RunService.
    if (!line.service) WriteLog(error.what());
    if (!line.headless) ShowMessageBox({error.what(), "提示", TMessageIcon::Error});
    throw;
  }
  std::unique_ptr<TBaseDoorlock> device = Make(setup.make_doorlock);
  // Without a window the port opens while the listener starts. With one it opens first:
  // a message box of its opening belongs before the main window.
  std::optional<TPortOpening> port_opening;
  if (device && line.headless) {
    port_opening.emplace(*device);
  } else if (device) {
    DoorlockGuard guard;
    device->OpenPort();
  }

  TProgramWide mode_set(InterfaceMode, setup.mode);
  TProgramWide doorlock_set(Doorlock, device.get());
  TProgramWide member_set(MemberBackEnd, member.get());
  TProgramWide police_set(PoliceBackEnd, police.get());

  std::optional<TStatusView> status_view(std::in_place, line.dir, device != nullptr);

  bool port_closed = false;
  const auto close_port = [&] {
    if (std::exchange(port_closed, true) || !device) return;
    DoorlockGuard guard;
    device->ClosePort();
  };
  // At the end of a Windows session the system may end the process as soon as the window
  // has handled it: the rest of the stop (the port closed, the record store's waiting rows
  // written) then happens before the window returns. Otherwise the port is closed once the
  // window has returned, and the store stops last, as the run unwinds.
  const auto finish_stop = [&] {
    close_port();
    status_view.reset();
    record_store_set.End();
    record_store.reset();
  };
  int exit_code = 0;
  if (line.headless)
    exit_code = RunHeadless(*stop_requests, line.service ? WriteLog : PrintLine,
                            port_opening ? &*port_opening : nullptr, *status_view);
  else
    windows->RunMainWindow(ModeOperationsFor(InterfaceMode, windows->TestDialog(InterfaceMode)),
                           finish_stop);
  close_port();
  return exit_code;
}

// The run of the Windows service, whose start-up failures go to the daily log, where an
// administrator looks, and become the service's exit code.
int RunService(const TCommandLine& line, const TInterfaceHostSetup& setup) {
  std::string failure;
  try {
    int no_arguments = 0;
    const int exit_code = Run(no_arguments, nullptr, line, setup);
    if (exit_code == 0) return 0;
    failure = "The service could not start; exit code " + std::to_string(exit_code) + ".";
  } catch (const std::exception& error) {
    failure = std::string("The service could not start: ") + error.what();
  }
  TLogFile(LogFileNameFor(line.dir, korvel::Now())).WriteLog(failure);
  korvel::platform::TellServiceStatus(failure, korvel::platform::ServiceEvent::kError);
  return 1;
}

}  // namespace

int RunInterfaceHost(int argc, char** argv, const TInterfaceHostSetup& setup) {
  // Room for many waiting connections; a reader of standard output that went away (a
  // closed terminal, a pipe whose reader ended) makes std::cout stop writing, not the server.
  korvel::platform::PrepareServerProcess();
  const std::vector<std::string> arguments = korvel::platform::ProgramArguments(argc, argv);
  const std::string program = korvel::platform::Utf8Of(
      korvel::platform::PathOf(arguments.empty() ? "" : arguments[0]).filename());
  TCommandLine line;
  try {
    line = ParseCommandLine(arguments);
  } catch (const std::exception& error) {
    std::cerr << program << ": " << error.what() << "\n" << CommandLineUsage(program);
    return 2;
  }
  if (line.help) {
    std::cout << CommandLineUsage(program);
    return 0;
  }
  if (line.version) {
    // The name without ".exe" or ".com": the same line from both Windows programs.
    std::cout << korvel::platform::Utf8Of(korvel::platform::PathOf(program).stem()) << " "
              << KORVEL_VERSION << "\n";
    return 0;
  }
  if (line.init_db) return InitDatabase(line.dir);
  if (!line.backup_file.empty()) return BackUpRecords(line.dir, line.backup_file);
  if (!line.copy_records_to.empty())
    return CopyRecordsTo(line.dir, line.copy_records_to, line.into_existing);
  if (line.status) return ShowStatus(line.dir);
  if (line.service) {
    try {
      return korvel::platform::RunAsService(kServiceName, [&] { return RunService(line, setup); });
    } catch (const std::exception& error) {
      std::cerr << program << ": " << error.what() << "\n";
      return 2;
    }
  }
  if (!line.headless && !setup.make_windows) {
    std::cerr << program << ": this program has no windows; run it with --headless\n";
    return 2;
  }
  try {
    return Run(argc, argv, line, setup);
  } catch (const std::exception& error) {
    std::cerr << program << ": " << error.what() << "\n";
    return 1;
  }
}
