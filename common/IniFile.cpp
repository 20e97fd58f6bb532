/*
 * Loads an initialisation file into memory as UTF-8 lines, then answers reads and edits against
 * those lines and writes them back in the encoding it found. A file that starts with the UTF-16LE
 * byte-order mark is read as UTF-16LE; any other file is read as GBK. FindSection and FindKey scan
 * the lines from the top, so the first matching section and key win. ReadValue trims, unquotes and
 * cuts the value, and the typed readers parse it. Writes change only the lines in memory, and Save
 * joins them with CRLF and replaces the file in one step.
 */
#include "common/IniFile.h"

#include <stdexcept>

#include "common/Numbers.h"
#include "common/Text.h"
#include "platform/Files.h"

namespace korvel {
namespace {

// The cut counts characters, not bytes, and is applied after the quotation marks are removed.
constexpr size_t kMaxValueChars = 2047;

// The byte-order mark that makes Windows read and write the file as UTF-16LE.
constexpr char kUtf16LeMark[] = "\xFF\xFE";

// The name of a "[section]" line, or nullopt for any other line.
std::optional<std::string> SectionName(const std::string& line) {
  std::string t = Trim(line);
  // "[x" has no ']' and is not a header; in "[ a ]x" the name is "a" and the text after ']' is
  // ignored.
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

// Cuts a UTF-8 text after `max` characters.
std::string CutChars(const std::string& s, size_t max) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a byte not of the form 10xxxxxx starts a character, so a cut never splits one. With max
    // 1 on "éa" (C3 A9 61), i=0 counts the first character, i=1 is skipped, and i=2 cuts at 2,
    // keeping "é".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == max) return s.substr(0, i);
      ++chars;
    }
  }
  return s;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  std::string raw;
  // A file that cannot be read leaves no lines and unicode_ false, so Save writes it as GBK.
  if (!platform::ReadRegularFile(path_, raw)) return;
  // rfind from position 0 only tests whether the text starts with the mark.
  unicode_ = raw.rfind(kUtf16LeMark, 0) == 0;
  const std::string text =
      unicode_ ? Utf16LeToUtf8(std::string_view(raw).substr(2)) : GbkToUtf8(raw);
  size_t start = 0;
  // A final line break adds no empty last line, because the loop stops once start reaches the end;
  // inner blank lines are kept.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back({std::move(line)});
    start = end + 1;
  }
}

int IniFile::FindSection(const std::string& section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto name = SectionName(lines_[i].text);
    if (name && EqualIgnoringCase(*name, section)) return static_cast<int>(i);
  }
  return -1;
}

int IniFile::FindKey(int header, const std::string& key) const {
  // The scan stops at the next section header, so a key is looked up only inside its own section.
  for (size_t i = header + 1; i < lines_.size(); ++i) {
    const std::string& line = lines_[i].text;
    if (SectionName(line)) break;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = Trim(line.substr(0, eq));
    // A line whose name starts with ';' is a comment, even when it holds an '='.
    if (!name.empty() && name[0] == ';') continue;
    if (EqualIgnoringCase(name, key)) return static_cast<int>(i);
  }
  return -1;
}

std::optional<std::string> IniFile::ReadValue(const std::string& section,
                                              const std::string& key) const {
  int header = FindSection(section);
  if (header < 0) return std::nullopt;
  int at = FindKey(header, key);
  if (at < 0) return std::nullopt;
  const std::string& line = lines_[at].text;
  // The line that FindKey returns always holds an '=', so find never gives npos here.
  std::string value = Trim(line.substr(line.find('=') + 1));
  // Marks are removed only when the same mark opens and closes the value. The size check keeps a
  // lone quotation mark as it is.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  value = CutChars(value, kMaxValueChars);
  // A Unicode file's values reach the program as its GBK text.
  return unicode_ ? ThroughGbk(value) : value;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& fallback) const {
  return ReadValue(section, key).value_or(fallback);
}

std::optional<int32_t> ParseIniInteger(const std::string& text) {
  const std::string trimmed = Trim(text);
  std::string_view t = trimmed;
  const bool negative = TakeSign(t);
  int base = 10;
  // The sign is taken before the prefix, so "-0x10" gives -16, while "0x-10" fails in ParseDigits.
  if (t.starts_with("0x") || t.starts_with("0X")) {
    base = 16;
    t.remove_prefix(2);
  } else if (t.starts_with('$')) {
    base = 16;
    t.remove_prefix(1);
  }
  const std::optional<uint32_t> value = ParseDigits(t, base);
  if (!value) return std::nullopt;
  // SignedValue rejects values outside int32_t, so "2147483648" gives nullopt; in hexadecimal,
  // "0xFFFFFFFF" gives -1.
  if (base == 10) return SignedValue(negative, *value);
  // Hexadecimal covers the full 32 bits, as the bit pattern of the signed value; the sign
  // negates that pattern in unsigned arithmetic, where "-0x80000000" is still defined.
  return static_cast<int32_t>(negative ? 0u - *value : *value);
}

int32_t IniFile::ReadInteger(const std::string& section, const std::string& key,
                             int32_t fallback) const {
  auto value = ReadValue(section, key);
  if (!value) return fallback;
  return ParseIniInteger(*value).value_or(fallback);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
  auto value = ReadValue(section, key);
  if (!value) return fallback;
  auto number = ParseIniInteger(*value);
  // Any text that is not an integer, such as "yes", gives the fallback.
  return number ? *number != 0 : fallback;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  std::string line = key + "=" + value;
  int header = FindSection(section);
  if (header < 0) {
    // A blank line separates the new section, unless the file is empty or already ends with a
    // blank line.
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back({""});
    lines_.push_back({"[" + section + "]"});
    lines_.push_back({line});
    return;
  }
  int at = FindKey(header, key);
  if (at >= 0) {
    lines_[at].text = line;
    return;
  }
  // After the section's last non-blank line, so blank separators stay where they were.
  size_t insert = header + 1;
  // Example: with the header at 3, "a=1" at 4, a blank line at 5 and the next section at 6, insert
  // becomes 5, so the new key goes before the blank line.
  for (size_t i = header + 1; i < lines_.size() && !SectionName(lines_[i].text); ++i) {
    if (!Trim(lines_[i].text).empty()) insert = i + 1;
  }
  lines_.insert(lines_.begin() + insert, {line});
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::Save() const {
  std::string text;
  // Every line gets CRLF, so a file read without a final line break is saved with one.
  for (const Line& line : lines_) text += line.text + "\r\n";
  const std::string bytes =
      unicode_ ? std::string(kUtf16LeMark) + Utf8ToUtf16Le(text) : Utf8ToGbk(text);
  std::string why;
  if (!platform::ReplaceFileDurably(path_, bytes, why))
    throw std::runtime_error("Cannot write file " + path_ + ": " + why + ".");
}

}  // namespace korvel
