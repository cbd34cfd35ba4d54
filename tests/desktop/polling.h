// Waiting on the real clock from a check's own thread, which never holds the
// program's window thread: short sleeps between looks.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace desktopcheck {

inline void Sleep(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// Milliseconds on a clock that only goes forward.
inline long Now() {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
}

// Looks every 25 ms until Ready holds; false when Ms passed first.
inline bool WaitFor(const std::function<bool()>& Ready, int Ms) {
  const long end = Now() + Ms;
  while (!Ready()) {
    if (Now() >= end) return false;
    Sleep(25);
  }
  return true;
}

}  // namespace desktopcheck
