// The simulator's request log as the display checks read it while it grows:
// one line per request, "<link>:<device> code C index I value V".
#pragma once

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace desktopcheck {

struct Request {
  int code = 0, index = 0, value = 0;
};

class RequestLog {
 public:
  // Link names the link whose requests are read ("tcp", "pty", "usb"); all
  // of them when empty.
  explicit RequestLog(std::string Path, std::string Link = "")
      : path_(std::move(Path)), link_(std::move(Link)) {}
  // Forgets what was logged so far: the next Since() sees only what follows.
  void Mark() { Read(); }
  std::vector<Request> Since() { return Read(); }

 private:
  std::vector<Request> Read() {
    std::vector<Request> out;
    std::ifstream in(path_);
    in.seekg(offset_);
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) break;  // a line still being written is read next time
      offset_ += static_cast<std::streamoff>(line.size() + 1);
      if (!link_.empty() && line.rfind(link_ + ":", 0) != 0) continue;
      const std::size_t space = line.find(' ');
      Request r;
      if (space != std::string::npos &&
          std::sscanf(line.c_str() + space, " code %d index %d value %d", &r.code, &r.index, &r.value) == 3)
        out.push_back(r);
    }
    return out;
  }
  std::string path_, link_;
  std::streamoff offset_ = 0;
};

inline bool Has(const std::vector<Request>& Log, int Code, std::optional<int> Index = std::nullopt,
                std::optional<int> Value = std::nullopt) {
  for (const Request& r : Log)
    if (r.code == Code && (!Index || r.index == *Index) && (!Value || r.value == *Value)) return true;
  return false;
}

// The codes and indexes, for a message.
inline std::string Codes(const std::vector<Request>& Log) {
  std::ostringstream s;
  for (const Request& r : Log) s << r.code << '/' << r.index << ' ';
  return s.str();
}

}  // namespace desktopcheck
