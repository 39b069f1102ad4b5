#include "monitor/core/SampleSeries.h"

namespace zembra {

void SampleSeries::Merge(Summary& into, const Summary& other) {
  // Merged oldest first with strict comparisons: the earliest of equal
  // values stays.
  if (other.smallest < into.smallest) {
    into.smallest = other.smallest;
    into.smallestAt = other.smallestAt;
  }
  if (other.largest > into.largest) {
    into.largest = other.largest;
    into.largestAt = other.largestAt;
  }
}

void SampleSeries::push_back(const MonitorSample& sample) {
  const std::uint64_t at = m_dropped + m_samples.size();
  m_samples.push_back(sample);
  const Summary single{sample.value, sample.value, at, at};
  for (int l = 0; l < kLevels; ++l) {
    Level& level = m_levels[static_cast<std::size_t>(l)];
    const std::uint64_t block = at >> BlockBits(l);
    if (!level.blocks.empty() && level.firstBlock + level.blocks.size() - 1 == block) {
      Merge(level.blocks.back(), single);
    } else {
      if (level.blocks.empty()) level.firstBlock = block;
      level.blocks.push_back(single);
    }
  }
}

void SampleSeries::pop_front() {
  if (m_samples.empty()) return;
  m_samples.pop_front();
  ++m_dropped;
  // A block partly dropped stays: a run never covers it whole, because a
  // run starts at a sample still held.
  for (int l = 0; l < kLevels; ++l) {
    Level& level = m_levels[static_cast<std::size_t>(l)];
    if (!level.blocks.empty() && ((level.firstBlock + 1) << BlockBits(l)) <= m_dropped) {
      level.blocks.pop_front();
      ++level.firstBlock;
    }
  }
}

void SampleSeries::clear() {
  m_samples.clear();
  m_dropped = 0;
  for (Level& level : m_levels) level = Level{};
}

SampleSeries::Extremes SampleSeries::ExtremesOf(std::size_t first, std::size_t last) const {
  std::uint64_t at = m_dropped + first;
  const std::uint64_t end = m_dropped + last;
  const MonitorSample& s = m_samples[first];
  Summary best{s.value, s.value, at, at};
  ++at;
  while (at < end) {
    // The largest block that starts here and ends within the run; a single
    // sample when none does.
    int use = -1;
    for (int l = 0; l < kLevels; ++l) {
      const std::uint64_t size = std::uint64_t{1} << BlockBits(l);
      if ((at & (size - 1)) != 0 || at + size > end) break;
      use = l;
    }
    if (use < 0) {
      const double v = m_samples[static_cast<std::size_t>(at - m_dropped)].value;
      Merge(best, {v, v, at, at});
      ++at;
      continue;
    }
    const Level& level = m_levels[static_cast<std::size_t>(use)];
    Merge(best, level.blocks[static_cast<std::size_t>((at >> BlockBits(use)) - level.firstBlock)]);
    at += std::uint64_t{1} << BlockBits(use);
  }
  return {static_cast<std::size_t>(best.smallestAt - m_dropped), static_cast<std::size_t>(best.largestAt - m_dropped)};
}

}  // namespace zembra
