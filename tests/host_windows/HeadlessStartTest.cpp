// The start-up sequence of a program that links no window toolkit.
#include <csignal>

#include "WindowsTestSupport.h"
#include "app/InterfaceHost.h"
#include "doorlock/BaseDoorlockUnit.h"
#include "host/LogFileUnit.h"

namespace korvel_test {
namespace {

// Filled by RecordingDevice in call order and compared whole at the end of the run.
std::vector<std::string> events;

class RecordingDevice : public TBaseDoorlock {
 public:
  bool OpenPort() override {
    // Notes whether the log file and the system options are both set by the time the port is
    // opened.
    events.push_back(std::string("OpenPort") + (LogFile && SysOption ? " log sys" : ""));
    // The open fails, yet the run goes on to listen and ends with status 0.
    return false;
  }
  bool ClosePort() override {
    // Notes whether the device is still the attached Doorlock when its port is closed.
    events.push_back(std::string("ClosePort") + (Doorlock == this ? " attached" : ""));
    return true;
  }
  // Comes last in the expected list: the device is freed after ClosePort.
  ~RecordingDevice() override { events.push_back("device freed"); }
};

struct Arguments {
  explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {
    // The pointers point into words_' own strings, so they stay valid while this object lives and
    // words_ is left unchanged.
    for (std::string& word : words_) pointers_.push_back(word.data());
    // A trailing null, as argv has.
    pointers_.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(words_.size()); }
  char** Values() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

TEST(HeadlessStartTest, RunsTheWholeSequenceAndStopsOnRequest) {
  TempDir dir;
  std::ofstream(dir.Path() + "/Option.ini") << "[SysOption]\r\nDoorlockPortNo=0\r\n";
  TInterfaceHostSetup setup;
  setup.make_doorlock = [] {
    // Waits in the stop pipe until the listener is up, then ends the run.
    std::raise(SIGTERM);
    return std::make_unique<RecordingDevice>();
  };
  Arguments args({"KorvelDoorlock", "--headless", "--dir", dir.Path()});
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunInterfaceHost(args.Count(), args.Values(), setup), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 matches only at the start, so the output must begin with the start line.
  EXPECT_EQ(out.rfind("门锁接口监听服务器已经启动...\nListening on port ", 0), 0u) << out;
  EXPECT_NE(out.find("\n接口监听服务器已经停止。\n"), std::string::npos) << out;
  EXPECT_EQ(events,
            (std::vector<std::string>{"OpenPort log sys", "ClosePort attached", "device freed"}));
  // The run detaches the device before returning.
  EXPECT_EQ(Doorlock, nullptr);
}

TEST(HeadlessStartTest, AProgramWithoutWindowsRunsOnlyHeadless) {
  TempDir dir;
  Arguments args({"KorvelDoorlock", "--dir", dir.Path()});
  testing::internal::CaptureStderr();
  // A default setup, given no --headless, ends with status 2 and a hint about --headless on
  // stderr.
  EXPECT_EQ(RunInterfaceHost(args.Count(), args.Values(), TInterfaceHostSetup{}), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("--headless"), std::string::npos);
}

}  // namespace
}  // namespace korvel_test
