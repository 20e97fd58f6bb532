// Calls from a PMS request into an attached member-card or police back end. An
// exception the back end throws is logged as one line, "后端 <operation> 出错: " and its
// message (what(), GBK like every text of the back-end contracts), then passed on
// unchanged, so that the request ends as every request error does: no reply, connection
// closed. Safe from any thread.
#pragma once

#include <exception>
#include <string>
#include <utility>

// The line for `operation` (UTF-8); a null `gbk_message` stands for an exception that is
// not a std::exception.
std::string BackEndErrorLine(const char* operation, const char* gbk_message);

// Returns call(), handing `log` the line of any exception it throws before passing it on.
template <class Log, class Call>
decltype(auto) CallBackEnd(Log&& log, const char* operation, Call&& call) {
  try {
    return std::forward<Call>(call)();
  } catch (const std::exception& error) {
    log(BackEndErrorLine(operation, error.what()));
    throw;
  } catch (...) {
    log(BackEndErrorLine(operation, nullptr));
    throw;
  }
}
