// Side-by-side timing for a loaded machine: every side of a case (ours and
// its peers) runs once untimed to warm caches and allocators, then in
// rounds, the side that goes first rotating from round to round, so no
// side always meets a cold or a warm machine. Each figure printed is the
// median of a side's rounds, with the ratio of ours to every peer.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using RoundClock = std::chrono::steady_clock;

inline double MsSince(RoundClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(RoundClock::now() - Start).count();
}

// One side: Run does one timed run and returns its milliseconds, so that
// whatever restores the input (a shuffle, a fresh table) stays outside the
// span it measures.
struct Side {
  std::string name;
  std::function<double()> run;
};

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Rounds from the environment (JQ_BENCH_ROUNDS), else Default.
inline int RoundsOr(int Default) {
  const char* e = std::getenv("JQ_BENCH_ROUNDS");
  const int r = e ? std::atoi(e) : 0;
  return r > 0 ? r : Default;
}

// Medians per side, in the order given; side 0 is ours.
inline std::vector<double> Alternate(const std::vector<Side>& Sides, int Rounds) {
  const std::size_t k = Sides.size();
  for (const Side& s : Sides) s.run();
  std::vector<std::vector<double>> ms(k);
  for (int r = 0; r < Rounds; ++r)
    for (std::size_t j = 0; j < k; ++j) {
      const std::size_t i = (j + static_cast<std::size_t>(r)) % k;
      ms[i].push_back(Sides[i].run());
    }
  std::vector<double> medians;
  for (auto& v : ms) medians.push_back(Median(v));
  return medians;
}

inline double LoadAverage() {
  double l = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &l) != 1) l = 0;
    std::fclose(f);
  }
  return l;
}

inline void PrintMethod(const char* InputOrder, int Rounds) {
  std::printf(
      "input: %s\nmethod: one untimed warm-up run per side, then %d rounds; the side that runs first rotates "
      "each "
      "round (ours first in round 1, then each peer in turn); figures are medians of the rounds; ratio = "
      "ours / "
      "peer\nload average at start: %.2f\n",
      InputOrder, Rounds, LoadAverage());
}

// One case's line: its name, then every side's median and ours over it.
inline void PrintCase(const std::string& Case, const std::vector<Side>& Sides,
                      const std::vector<double>& Medians, const char* Unit = "ms", const char* Goal = "") {
  std::printf("%-44s %-10s %10.3f %s", Case.c_str(), Sides[0].name.c_str(), Medians[0], Unit);
  for (std::size_t i = 1; i < Sides.size(); ++i)
    std::printf(" | %s %.3f %s ratio %.2f", Sides[i].name.c_str(), Medians[i], Unit,
                Medians[i] > 0 ? Medians[0] / Medians[i] : 0.0);
  if (*Goal) std::printf("  (goal %s)", Goal);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace bench
