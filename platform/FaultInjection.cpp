#include "platform/FaultInjection.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/Utf8Path.h"

namespace korvel::platform {
namespace {

// Set while the plan holds a fault: the file functions' one question in a normal run.
std::atomic<bool> any_planned{false};
std::atomic<int> met{0};
std::mutex plan_mutex;
std::vector<PlannedFault> plan;  // guarded by plan_mutex

// True when `covering` names `path` or a folder that holds it.
bool Covers(const std::string& covering, const std::string& path) {
  const std::filesystem::path outer = PathOf(covering).lexically_normal();
  const std::filesystem::path inner = PathOf(path).lexically_normal();
  auto a = outer.begin(), b = inner.begin();
  for (; a != outer.end() && b != inner.end(); ++a, ++b) {
    if (a->empty()) return true;  // the trailing separator of a folder
    if (*a != *b) return false;
  }
  return a == outer.end() || a->empty();
}

}  // namespace

void PlanFault(PlannedFault fault) {
  std::lock_guard<std::mutex> lock(plan_mutex);
  plan.push_back(std::move(fault));
  any_planned = true;
}

void ClearFaults() {
  std::lock_guard<std::mutex> lock(plan_mutex);
  plan.clear();
  any_planned = false;
}

std::optional<PlannedFault> FaultFor(FileOperation operation, const std::string& path,
                                     size_t bytes) {
  if (!any_planned.load(std::memory_order_relaxed)) return std::nullopt;
  std::lock_guard<std::mutex> lock(plan_mutex);
  const auto found = std::find_if(plan.begin(), plan.end(), [&](const PlannedFault& fault) {
    return fault.operation == operation && Covers(fault.path, path);
  });
  if (found == plan.end()) return std::nullopt;
  if (found->successes_first > 0) {
    --found->successes_first;
    return std::nullopt;
  }
  if (operation == FileOperation::kWrite && bytes <= found->room) {
    found->room -= bytes;
    return std::nullopt;
  }
  const PlannedFault fault = *found;
  found->room = 0;
  if (fault.once) plan.erase(found);
  any_planned = !plan.empty();
  ++met;
  return fault;
}

int FaultsMet() { return met; }

}  // namespace korvel::platform
