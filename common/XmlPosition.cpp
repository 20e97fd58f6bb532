#include "common/XmlPosition.h"

#include <expat.h>

#include <climits>
#include <memory>
#include <random>

#include "common/Text.h"

namespace korvel {
namespace {

bool BlankOnly(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// The secret that keeps a request from choosing names that all land in one bucket of the
// parser's hash tables: drawn once per process, where Expat would ask the system for one
// with every parser. Never 0, which would make Expat draw its own.
unsigned long HashSalt() {
  static const unsigned long salt = [] {
    std::random_device source;
    return std::uniform_int_distribution<unsigned long>(1)(source);
  }();
  return salt;
}

// Collects the root and its positional children from Expat's events. The whole text is
// parsed in one call, so an event's byte index is its offset in `text`: that is how the
// content as written, and line breaks before Expat turned them into LF, are recovered.
class RequestBuilder {
 public:
  explicit RequestBuilder(const std::string& text) : text_(text) {}

  XmlRequest Parse() {
    if (text_.size() > static_cast<size_t>(INT_MAX)) throw XmlError("document too large");
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"),
                                                                   XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    parser_ = parser.get();
    XML_SetHashSalt(parser_, HashSalt());
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser_, OnCharacters);
    XML_SetCommentHandler(parser_, OnComment);
    XML_SetCdataSectionHandler(parser_, OnCdataStart, OnCdataEnd);
    XML_SetSkippedEntityHandler(parser_, OnSkippedEntity);
    XML_SetEntityDeclHandler(parser_, OnEntityDeclaration);
    XML_SetAttlistDeclHandler(parser_, OnAttributeDeclaration);
    if (XML_Parse(parser_, text_.data(), static_cast<int>(text_.size()), XML_TRUE) !=
        XML_STATUS_OK) {
      const std::string what =
          !error_.empty() ? error_ : XML_ErrorString(XML_GetErrorCode(parser_));
      throw XmlError(what + " at line " + std::to_string(XML_GetCurrentLineNumber(parser_)));
    }
    return std::move(request_);
  }

 private:
  static RequestBuilder& Of(void* data) { return *static_cast<RequestBuilder*>(data); }

  static void OnStart(void* data, const XML_Char*, const XML_Char** attributes) {
    Of(data).Start(attributes);
  }
  static void OnEnd(void* data, const XML_Char*) { Of(data).End(); }
  static void OnCharacters(void* data, const XML_Char* s, int length) {
    Of(data).Characters(std::string(s, length));
  }
  static void OnComment(void* data, const XML_Char* content) { Of(data).Comment(content); }
  static void OnCdataStart(void* data) { Of(data).CdataStart(); }
  static void OnCdataEnd(void* data) { Of(data).in_cdata_ = false; }
  // Only met in a document with an external DTD subset, which is never read: the value
  // of the reference is unknown, so the document cannot be read.
  static void OnSkippedEntity(void* data, const XML_Char* name, int) {
    Of(data).Refuse(std::string("undefined entity &") + name + ";");
  }

  // A request is read as written: only the predefined entities and character references
  // stand for other text. A document type that declares an entity, or a default for an
  // attribute, could change what the request says (its type included), so it is refused.
  static void OnEntityDeclaration(void* data, const XML_Char* name, int, const XML_Char*, int,
                                  const XML_Char*, const XML_Char*, const XML_Char*,
                                  const XML_Char*) {
    Of(data).Refuse(std::string("entity ") + name + " declared in the document");
  }
  static void OnAttributeDeclaration(void* data, const XML_Char* element, const XML_Char* attribute,
                                     const XML_Char*, const XML_Char* default_value, int) {
    if (default_value)
      Of(data).Refuse(std::string("default for attribute ") + attribute + " of " + element +
                      " declared in the document");
  }
  void Refuse(std::string why) {
    error_ = std::move(why);
    XML_StopParser(parser_, XML_FALSE);
  }

  // The current event's place in the text; empty inside an internal entity.
  std::pair<size_t, size_t> EventSpan() const {
    const XML_Index index = XML_GetCurrentByteIndex(parser_);
    const int count = XML_GetCurrentByteCount(parser_);
    if (index < 0 || count <= 0 || static_cast<size_t>(index) + count > text_.size())
      return {std::string::npos, 0};
    return {static_cast<size_t>(index), static_cast<size_t>(count)};
  }

  void Start(const XML_Char** attributes) {
    if (depth_ == 0) {
      for (const XML_Char** a = attributes; a[0]; a += 2)
        request_.Attributes.emplace_back(a[0], a[1]);
    } else if (depth_ == 1) {
      FlushText();
      request_.Children.emplace_back();
      const auto [at, count] = EventSpan();
      element_begin_ = at == std::string::npos ? std::string::npos : at + count;
    }
    ++depth_;
  }

  void End() {
    --depth_;
    if (depth_ == 1) {
      // The end tag's place; an empty-element tag ends where its content would begin.
      const XML_Index end = XML_GetCurrentByteIndex(parser_);
      if (element_begin_ != std::string::npos && end >= 0 &&
          static_cast<size_t>(end) > element_begin_ && static_cast<size_t>(end) <= text_.size())
        request_.Children.back().Raw = text_.substr(element_begin_, end - element_begin_);
    } else if (depth_ == 0) {
      FlushText();
    }
  }

  void Characters(std::string piece) {
    const auto [at, count] = EventSpan();
    // Expat hands every line break over as LF; the text says how it was written.
    if (piece == "\n" && at != std::string::npos && text_[at] == '\r')
      piece = text_.substr(at, count);
    if (depth_ == 2) {
      request_.Children.back().Value += piece;
    } else if (depth_ == 1 && in_cdata_) {
      request_.Children.back().Value += piece;
      request_.Children.back().Raw += piece;
    } else if (depth_ == 1) {
      pending_.Value += piece;
      if (at != std::string::npos) {
        if (text_begin_ == std::string::npos) text_begin_ = at;
        text_end_ = at + count;
      }
    }
  }

  void Comment(const char* content) {
    if (depth_ != 1) return;
    FlushText();
    // The content as written, line breaks included.
    const auto [at, count] = EventSpan();
    std::string value = content;
    if (at != std::string::npos && count >= 7 && text_.compare(at, 4, "<!--") == 0)
      value = text_.substr(at + 4, count - 7);
    request_.Children.push_back({value, value});
  }

  void CdataStart() {
    if (depth_ != 1) return;
    FlushText();
    request_.Children.emplace_back();
    in_cdata_ = true;
  }

  // Ends the run of text between two children; it takes a position unless it is blank.
  void FlushText() {
    if (!BlankOnly(pending_.Value)) {
      if (text_begin_ != std::string::npos)
        pending_.Raw = text_.substr(text_begin_, text_end_ - text_begin_);
      request_.Children.push_back(std::move(pending_));
    }
    pending_ = {};
    text_begin_ = std::string::npos;
  }

  const std::string& text_;
  XML_Parser parser_ = nullptr;
  XmlRequest request_;
  std::string error_;
  int depth_ = 0;                             // 1 inside the root, 2 inside a child element
  bool in_cdata_ = false;                     // inside a CDATA section that is a child
  size_t element_begin_ = std::string::npos;  // where the current child element's content starts
  XmlChild pending_;                          // text met since the last child
  size_t text_begin_ = std::string::npos, text_end_ = 0;  // its place in the text
};

}  // namespace

std::string XmlRequest::Attribute(const std::string& name) const {
  for (const auto& [attribute, value] : Attributes)
    if (EqualIgnoringCase(attribute, name)) return value;
  return "";
}

XmlRequest ParseRequest(const std::string& text) { return RequestBuilder(text).Parse(); }

}  // namespace korvel
