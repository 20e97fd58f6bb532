/*
 * Keeps one process-wide table of request counts behind a mutex: KnowRequestTypes seeds one row
 * per known type, each TRequestTally adds one outcome through Count, and RequestCounts returns a
 * copy of the table.
 */
#include "host/RequestCounters.h"

#include <mutex>

namespace {

constexpr char kOther[] = "other";

std::mutex counts_mutex;
std::vector<TRequestCount>& Counts() {
  static std::vector<TRequestCount> counts;
  return counts;
}

// Uses the row of exactly `type`, else the single "other" row, which is appended the first time it
// is needed, so counting adds at most one row to the table.
void Count(const std::string& type, bool success) {
  const std::lock_guard lock(counts_mutex);
  std::vector<TRequestCount>& counts = Counts();
  TRequestCount* row = nullptr;
  for (TRequestCount& count : counts)
    if (count.type == type) row = &count;
  if (!row) {
    for (TRequestCount& count : counts)
      if (count.type == kOther) row = &count;
  }
  if (!row) row = &counts.emplace_back(TRequestCount{kOther});
  ++(success ? row->served : row->failed);
}

}  // namespace

void KnowRequestTypes(std::initializer_list<const char*> types) {
  const std::lock_guard lock(counts_mutex);
  for (const char* type : types) {
    bool known = false;
    for (const TRequestCount& count : Counts()) known = known || count.type == type;
    if (!known) Counts().push_back({type});
  }
}

std::vector<TRequestCount> RequestCounts() {
  const std::lock_guard lock(counts_mutex);
  return Counts();
}

TRequestTally::~TRequestTally() {
  // Reached without a call to Served, as when the handler throws or returns early, so the request
  // counts as failed.
  if (!counted_) Count(type_, false);
}

void TRequestTally::Served(bool success) {
  if (counted_) return;
  counted_ = true;
  Count(type_, success);
}
