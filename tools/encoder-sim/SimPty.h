// The encoder simulator's serial line: a pseudo-terminal whose slave side a symlink names.
// The simulator keeps a descriptor of its own on the slave, so its master never sees
// end-of-file or EIO between one client's close and the next one's open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SimPty {
 public:
  // Makes the terminal (raw, so nothing is echoed) and then points `link` at its slave,
  // replacing an earlier symlink there. Throws std::runtime_error when it cannot, or when
  // `link` names something that is not a symlink.
  explicit SimPty(std::string link);
  // Removes the link when it still points at this terminal.
  ~SimPty();
  SimPty(const SimPty&) = delete;
  SimPty& operator=(const SimPty&) = delete;

  // The master side, non-blocking, for reading requests.
  int master() const { return master_; }

  // Sends `bytes`, one at a time at the pace of an 8N1 line of `baud` (0: all at once).
  // Bytes that no client takes (the terminal's buffer is full) are dropped, as a line
  // with nobody listening would drop them.
  void Send(const std::vector<uint8_t>& bytes, unsigned baud) const;

 private:
  std::string link_;
  std::string slave_path_;
  int master_ = -1;
  int slave_ = -1;
};
