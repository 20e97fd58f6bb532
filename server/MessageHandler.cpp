#include "server/MessageHandler.h"

#include "server/RequestFraming.h"

void TCPServerExecute(TConnection& connection, const THandlerFactory& make_handler) {
  try {
    std::unique_ptr<TMessageHandler> handler = make_handler();
    const std::string request_text = DecodeRequestText(connection.ReadRequest());
    handler->HandleRequest(connection, request_text);
  } catch (...) {
    // A broken connection, an oversized or malformed request, or a handler's error:
    // the request ends without a reply and the listener goes on.
  }
}
