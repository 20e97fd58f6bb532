/*
 * Logs a back end's failure, turning its GBK message into UTF-8 for the log.
 */
#include "host/BackEndCall.h"

#include <string>

#include "common/Text.h"
#include "host/LogFileUnit.h"

void LogBackEndError(const char* operation, const char* gbk_message) {
  // A null message is logged as "未知错误".
  const std::string message = gbk_message ? korvel::GbkToUtf8(gbk_message) : "未知错误";
  WriteLog(std::string("后端 ") + operation + " 出错: " + message);
}
