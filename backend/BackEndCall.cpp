/*
 * Builds a back-end error's log line, with its GBK message turned into UTF-8.
 */
#include "backend/BackEndCall.h"

#include "common/Text.h"

std::string BackEndErrorLine(const char* operation, const char* gbk_message) {
  const std::string message = gbk_message ? korvel::GbkToUtf8(gbk_message) : "未知错误";
  return std::string("后端 ") + operation + " 出错: " + message;
}
