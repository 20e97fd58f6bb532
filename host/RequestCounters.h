// How many requests the listener's handlers served and how many failed since the start,
// by request type, for the status view. A handler tallies each request once its type is
// known:
//   TRequestTally tally(type);   // counted as failed unless Served(true) comes first
//   ...
//   tally.Served(reply_says_success);
// A request is served when it got a reply that says success ("200"), failed when it got
// a failure reply, none, or ended in an error. Types a handler does not know are counted
// together under "other", so no sender can make the table grow.
//
// Any thread may call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct TRequestCount {
  std::string type;
  uint64_t served = 0;
  uint64_t failed = 0;
};

// Names the request types the run's handlers know; each appears in RequestCounts from
// the start, at 0. Called at start-up, before the listener serves.
void KnowRequestTypes(std::initializer_list<const char*> types);

// Every known type in the order named, then "other" once something was counted there.
std::vector<TRequestCount> RequestCounts();

class TRequestTally {
 public:
  explicit TRequestTally(std::string type) : type_(std::move(type)) {}
  ~TRequestTally();
  TRequestTally(const TRequestTally&) = delete;
  TRequestTally& operator=(const TRequestTally&) = delete;

  // The outcome; the first call counts, a tally without one counts as failed.
  void Served(bool success);

 private:
  std::string type_;
  bool counted_ = false;
};
