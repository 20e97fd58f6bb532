#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/GroupedWrites.h"

namespace {

// "<thread>.<write>;" repeated so that a write is long enough to be told apart whole.
std::string Bytes(int thread, int write) {
  std::string one = std::to_string(thread) + "." + std::to_string(write) + ";";
  std::string bytes;
  for (int i = 0; i < 20; ++i) bytes += one;
  return bytes;
}

// Many threads' writes reach the sink whole, each once, each thread's in its order, the
// sink never called by two at once; writes made while another is in the sink go in
// together with one call.
TEST(GroupedWritesTest, WritesOfManyThreadsGoInTogetherWholeAndInOrder) {
  std::string written;
  std::atomic<int> in_sink{0};
  std::atomic<bool> overlapped{false};
  int calls = 0;
  TGroupedWrites writes([&](const std::string& bytes) {
    if (in_sink.fetch_add(1) != 0) overlapped = true;
    written += bytes;
    ++calls;
    // Long enough that the other threads queue meanwhile.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    in_sink.fetch_sub(1);
  });
  constexpr int kThreads = 8, kWrites = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&writes, t] {
      for (int w = 0; w < kWrites; ++w) writes.Write(Bytes(t, w));
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_FALSE(overlapped);
  EXPECT_LT(calls, kThreads * kWrites);
  size_t total = 0;
  for (int t = 0; t < kThreads; ++t) {
    size_t previous = 0;
    for (int w = 0; w < kWrites; ++w) {
      const std::string bytes = Bytes(t, w);
      total += bytes.size();
      const size_t at = written.find(bytes);
      ASSERT_NE(at, std::string::npos) << bytes;
      EXPECT_EQ(written.find(bytes, at + 1), std::string::npos) << bytes;
      if (w > 0) {
        EXPECT_GT(at, previous) << bytes;
      }
      previous = at;
    }
  }
  EXPECT_EQ(written.size(), total);
}

// A sink that throws ends only the write of the thread that called it: the queue goes on.
TEST(GroupedWritesTest, ASinkThatThrowsLeavesTheQueueWorking) {
  std::string written;
  TGroupedWrites writes([&](const std::string& bytes) {
    if (bytes == "fail") throw std::runtime_error("refused");
    written += bytes;
  });
  EXPECT_THROW(writes.Write("fail"), std::runtime_error);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back([&writes] { writes.Write("ok;"); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(written, "ok;ok;ok;ok;");
}

}  // namespace
