#include "doorlock/store/SecretMask.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

struct TKeyValue {
  size_t value_begin, value_end;  // the value, braces included
};

bool IsPasswordKey(std::string key) {
  key.erase(std::remove_if(key.begin(), key.end(), [](unsigned char c) { return std::isspace(c); }),
            key.end());
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key == "pwd" || key == "password";
}

// The values of the password keys of `text`, read as a connection string: pairs split by
// ";", a value in braces running to its closing brace ("}}" stands for one brace).
std::vector<TKeyValue> PasswordValues(const std::string& text) {
  std::vector<TKeyValue> found;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t equals = text.find('=', begin);
    if (equals == std::string::npos) break;
    const bool password = IsPasswordKey(text.substr(begin, equals - begin));
    size_t end = equals + 1;
    while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    if (end < text.size() && text[end] == '{') {
      for (++end; end < text.size(); ++end)
        if (text[end] == '}') {
          if (end + 1 < text.size() && text[end + 1] == '}') {
            ++end;
            continue;
          }
          ++end;
          break;
        }
    }
    end = std::min(text.find(';', end), text.size());
    if (password) found.push_back({equals + 1, end});
    begin = end + 1;
  }
  return found;
}

void ReplaceAll(std::string& text, const std::string& secret) {
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
    text.replace(at, secret.size(), "***");
}

}  // namespace

std::string MaskPasswords(const std::string& text, const std::string& connection) {
  std::vector<std::string> secrets;
  for (const TKeyValue& value : PasswordValues(connection)) {
    std::string secret = connection.substr(value.value_begin, value.value_end - value.value_begin);
    const size_t first = secret.find_first_not_of(" \t");
    secret = first == std::string::npos ? "" : secret.substr(first);
    if (secret.size() >= 2 && secret.front() == '{' && secret.back() == '}') {
      // The braced form as written, and the value it stands for ("}}" is one brace).
      std::string unbraced;
      for (size_t i = 1; i + 1 < secret.size(); ++i) {
        unbraced += secret[i];
        if (secret[i] == '}' && secret[i + 1] == '}') ++i;
      }
      secrets.push_back(unbraced);
    }
    secrets.push_back(secret);
  }
  std::string masked = text;
  const auto values = PasswordValues(masked);
  for (auto value = values.rbegin(); value != values.rend(); ++value)
    masked.replace(value->value_begin, value->value_end - value->value_begin, "***");
  // Longest first, so that a braced value goes before the bare one inside it.
  std::sort(secrets.begin(), secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : secrets)
    if (secret.size() >= 3) ReplaceAll(masked, secret);
  return masked;
}
