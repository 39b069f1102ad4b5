#pragma once
// The samples of one chart series in time order, with what a pixel column
// needs to know about any run of them: its smallest and largest value and
// where they lie. A replay asks that once per column; the answer comes from
// summaries of aligned blocks of 16, 256, 4096 ... samples, kept up to date
// as samples are added and the oldest dropped, so the question costs a few
// dozen steps however many samples the run holds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "monitor/core/MonitorSample.h"

namespace zembra {

// How a replay reaches one sample: the curve starts, or continues.
enum class ReplayStep { Move, Line };

class SampleSeries {
 public:
  using value_type = MonitorSample;
  using const_iterator = std::deque<MonitorSample>::const_iterator;

  // Positions (into the series as it is now) of the smallest and the
  // largest value of a run; the earliest of equal values.
  struct Extremes {
    std::size_t smallest = 0;
    std::size_t largest = 0;
  };

  void push_back(const MonitorSample& sample);
  void pop_front();
  void clear();

  std::size_t size() const { return m_samples.size(); }
  bool empty() const { return m_samples.empty(); }
  const MonitorSample& operator[](std::size_t i) const { return m_samples[i]; }
  const MonitorSample& front() const { return m_samples.front(); }
  const MonitorSample& back() const { return m_samples.back(); }
  const_iterator begin() const { return m_samples.begin(); }
  const_iterator end() const { return m_samples.end(); }

  // Of the samples first..last-1 (first < last <= size()).
  Extremes ExtremesOf(std::size_t first, std::size_t last) const;

 private:
  static constexpr int kLevels = 5;       // blocks of 16^1 .. 16^5 samples
  static constexpr unsigned kFanBits = 4;  // 16 per block, per level

  // A block's extremes; positions count every sample ever added, so they
  // survive the oldest being dropped.
  struct Summary {
    double smallest = 0.0;
    double largest = 0.0;
    std::uint64_t smallestAt = 0;
    std::uint64_t largestAt = 0;
  };
  struct Level {
    std::deque<Summary> blocks;
    std::uint64_t firstBlock = 0;  // number of the block at blocks[0]
  };

  static unsigned BlockBits(int level) { return kFanBits * static_cast<unsigned>(level + 1); }
  static void Merge(Summary& into, const Summary& other);

  std::deque<MonitorSample> m_samples;
  std::uint64_t m_dropped = 0;  // samples dropped from the front since the last clear
  std::array<Level, kLevels> m_levels;
};

}  // namespace zembra
