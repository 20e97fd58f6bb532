// The contract between the listener and the request handlers of the three modes: a
// handler is made for one connection with the main window's InfoMemo (which no handler
// writes to), HandleRequest is called once, and the handler is freed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "server/Connection.h"

// The main window's text box as the handlers hold it; they never write to it.
class TInfoMemo {
 public:
  virtual ~TInfoMemo() = default;
};

class TMessageHandler {
 public:
  explicit TMessageHandler(TInfoMemo* info_memo) : InfoMemo(info_memo) {}
  virtual ~TMessageHandler() = default;

  // Serves one request (UTF-8 text); writes at most one reply on `connection`. May
  // throw: the listener then ends the connection without a reply.
  virtual void HandleRequest(TConnection& connection, const std::string& RequestText) = 0;

 protected:
  TInfoMemo* const InfoMemo;
};

// Makes the handler of the active mode for one connection.
using THandlerFactory = std::function<std::unique_ptr<TMessageHandler>()>;

// Serves one connection: makes the handler, reads and decodes the request, calls
// HandleRequest. Every error ends the service silently; the caller closes the connection.
void TCPServerExecute(TConnection& connection, const THandlerFactory& make_handler);
