// Option.ini: a Windows initialisation file in the GBK code page, or in UTF-16LE when it
// starts with that byte-order mark (as Windows reads it: the values then reach the
// program as its GBK text, "?" for what GBK cannot hold, and Save keeps the file UTF-16LE).
//
// Reading follows the Windows rules: section and key names match without regard to
// letter case; the first matching section and key win; a value is the text after "="
// with surrounding blanks and one pair of enclosing quotation marks removed, at most
// 2047 characters of it. Texts in and out of this class are UTF-8.
//
// Writing replaces one key's line in place (or adds it at the end of its section, or
// adds the section at the end of the file); every other line stays as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

class IniFile {
 public:
  // Reads `path`. A missing or unreadable file, or anything there that is not a regular
  // file (a folder, a FIFO), reads as empty; nothing is created.
  explicit IniFile(std::string path);

  const std::string& Path() const { return path_; }

  // The value of the key, or nullopt when the section or key is absent.
  std::optional<std::string> ReadValue(const std::string& section, const std::string& key) const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback) const;
  // Decimal with an optional sign, or hexadecimal after "0x", "0X" or "$"; a value that
  // does not read as a 32-bit integer gives `fallback`.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t fallback) const;
  // An integer: 0 is false, any other integer true; no integer gives `fallback`.
  bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;

  // Change the copy in memory; nothing reaches the disk before Save.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // Writes the file in its encoding, through a temporary file that is synced, renamed over
  // it, and its folder synced: neither a failure nor a power cut leaves half a file.
  // Throws std::runtime_error naming the file when it cannot.
  void Save() const;

 private:
  struct Line {
    std::string text;  // UTF-8, without the line break
  };
  // Index of the section's header line, or -1.
  int FindSection(const std::string& section) const;
  // Index of the key's line inside the section starting at `header`, or -1.
  int FindKey(int header, const std::string& key) const;

  std::string path_;
  bool unicode_ = false;  // the file is UTF-16LE with its byte-order mark
  std::vector<Line> lines_;
};

// Reads a whole text as a 32-bit integer by the rules of IniFile::ReadInteger.
std::optional<int32_t> ParseIniInteger(const std::string& text);

}  // namespace korvel
