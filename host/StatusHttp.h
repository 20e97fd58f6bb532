// The HTTP side of the status view (cpp-httplib), apart from the rest of the server. On
// Linux it lives in the module korvel-status-http.so, which a program loads the first time
// a status view starts or is asked (host/StatusServer.h, host/StatusQuery.h): a start
// without a status view then maps neither cpp-httplib nor the TLS and compression
// libraries it links, several milliseconds of every start. On Windows it is linked in.
//
// The module's interface is the table below, handed out by its C entry KorvelStatusHttp.
#pragma once

#include <functional>
#include <string>

struct TStatusHttp {
  // Makes the text of a page; called on a thread of the listener.
  using TPage = std::function<std::string()>;

  // Listens on `address`:`port` and answers GET /status with `json` and GET /metrics with
  // `metrics` until `stop`; 404 to anything else. Returns the listener, or null with
  // `error` set to a sentence naming the address.
  void* (*start)(const std::string& address, int port, TPage json, TPage metrics,
                 std::string& error);
  // Stops listening, ends the requests being served and frees the listener.
  void (*stop)(void* listener);
  // GET `path` from `host`:`port`, waiting a few seconds at most. True with the reply's
  // status and body; false with `error` saying why nothing answered.
  bool (*get)(const std::string& host, int port, const std::string& path, int& status,
              std::string& body, std::string& error);
};

// The table, the module loaded at the first call. Safe from any thread. Throws
// std::runtime_error saying why when the module cannot be loaded.
const TStatusHttp& StatusHttp();

extern "C" const TStatusHttp* KorvelStatusHttp();
