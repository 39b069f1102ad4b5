#pragma once
// The search for a loop's two gains by experiment on the drive. It hands
// out one candidate pair at a time and waits for that candidate's result;
// it never runs anything itself and never blocks, so a page's timer or a
// command-line tool's event loop drives it: ask Next(), run the step,
// Report() the result, ask again, until Next() has nothing more.
//
// The method, and why. One experiment is a written pair of gains and a
// step on a real machine: seconds each, a few dozen at most, measured with
// noise, and a candidate may fail outright (overspeed, no settling,
// oscillation). That rules out methods that estimate gradients or fit a
// model of the cost (differences of noisy figures magnify the noise, and
// a failed candidate has no cost to fit) and favours ones that compare:
// every step below ranks results by the aim, and the only sum done with a
// figure asks whether one settling time is markedly shorter than another.
//  1. Gains act by ratio, not by difference (twice the gain matters as much
//     at 20 as at 2000), so the search works on their logarithms, in a box
//     a factor of ten either side of the start, clipped to each field's
//     range, and rounds every candidate to whole gains.
//  2. A coarse 3 × 3 scan of that box first. The settling time is no smooth
//     valley: it jumps wherever a peak or a sag of the response crosses the
//     edge of the settling band, so a purely local method would refine the
//     valley nearest the start and stay in it.
//  3. The fastest settling under an aim usually lies on the aim's border:
//     a loop settles faster the harder it is driven, until its overshoot
//     breaks the aim, and next to that border the settling time may change
//     within a few per cent of a gain. So the edges of the scan that cross
//     the border (those with the best ends inside first) are halved a few
//     times, keeping one end each side, which finds the border to a few per
//     cent for three experiments an edge (up to five while the inside end
//     gets markedly faster). A fixed grid of thirty points would land on
//     such a border only by chance.
//  4. Then a compass search (a pattern search) from the best so far: try a
//     step each way along each gain and along the two diagonals (the
//     border often runs diagonally: one gain alone overshoots, the other
//     alone only slows the loop), move to the first that ranks better, and
//     halve the step when none does. It stays inside the box by
//     construction and backs away from a failed candidate by itself: a
//     failure ranks below everything, so the next tries lie closer.
//     Nelder–Mead was the other candidate; in two dimensions its simplex
//     collapses onto noise and onto the jumps above and cannot recover,
//     while the compass search's directions stay fixed.
//  5. When the aim accepts more overshoot than the settling band is wide,
//     the band's edge is a border too, and usually the one that matters:
//     below it a response settles as it first enters the band, above it
//     only when it comes back from its peak. Steps 3 and 4 then work on
//     the band's edge first (two of the three halved edges, and a compass
//     search ranking by the aim capped at the band) and on the aim's own
//     border next (the third edge, a second compass search); the two
//     compass searches share what the budget leaves.
//  6. A candidate beyond a failure (seen from where the search stands: in
//     the failure's direction along every gain, and at least as far) is
//     not run but taken as failed, so a machine that overspeeds or
//     oscillates at some gains is not driven further that way. A pair
//     already measured is not run again.
//  7. The last two experiments run the best pair again, and a pair run
//     twice counts as its worse run, so a lucky measurement does not
//     decide the result.
//  8. Never more than kMaxExperiments experiments.
#include <array>
#include <optional>
#include <vector>

#include "tuning/GainAxis.h"
#include "tuning/TuningAim.h"

namespace zembra::tuning {

struct GainPair {
  int first = 0;
  int second = 0;
  friend bool operator==(const GainPair&, const GainPair&) = default;
};

struct Experiment {
  int number = 0;  // from 1
  GainPair gains;
  ExperimentResult result;
};

struct GainSearchOptions {
  int maxExperiments = 30;  // capped at GainSearch::kMaxExperiments
  // The half-width of the settling band in per cent of the step, for the
  // ridge below it (step 5 above); 0 leaves that out.
  double settlingBandPercent = 0.0;
  // How far below the aim and the band a measured overshoot must stay to
  // count as inside them, in percentage points: a few times the
  // measurement's noise, so that noise cannot put the chosen gains' true
  // peak beyond the aim or just outside the band (where the settling time
  // jumps). The aim is still met by a result within the aim itself.
  double overshootMarginPercent = 0.0;
};

class GainSearch {
 public:
  static constexpr int kMaxExperiments = 30;
  // A compass search stops refining below this step (a ratio of 1.05).
  static constexpr double kMinStepDecades = 0.021;
  // Scan edges whose crossing of the aim's border is halved, and how
  // often: kBoundaryDepth times, up to kMaxBoundaryDepth while the end
  // inside the border keeps getting markedly faster.
  static constexpr std::size_t kMaxBoundaryEdges = 3;
  static constexpr int kBoundaryDepth = 3;
  static constexpr int kMaxBoundaryDepth = 5;
  static constexpr double kDeeperShare = 0.9;  // "markedly faster": in 0.9 of the time
  // At most kConfirmations runs of the best again; with a budget of at
  // least kConfirmingBudget, the last ones are kept for them.
  static constexpr int kConfirmations = 2;
  static constexpr int kConfirmingBudget = 10;

  GainSearch(GainAxis first, GainAxis second, TuningAim aim, GainSearchOptions options = {});

  // The pair to run next, or nothing once the search is over. The first is
  // always the start, as the drive held it. Until its result is reported,
  // the same pair is returned again.
  std::optional<GainPair> Next();
  // The result of the pair Next() handed out; false (and nothing changes)
  // when no pair is outstanding.
  bool Report(const ExperimentResult& result);
  // Ends the search where it stands; a pair still outstanding is dropped.
  void Stop();

  bool Finished() const { return m_phase == Phase::Done; }
  int ExperimentCount() const { return static_cast<int>(m_history.size()); }
  int MaxExperiments() const { return m_maxExperiments; }
  const std::vector<Experiment>& History() const { return m_history; }
  const TuningAim& Aim() const { return m_aim; }
  const GainAxis& Axis(int index) const { return index == 0 ? m_first : m_second; }

  // The best experiment under the aim less the margin; of a pair run
  // twice, its worse run.
  std::optional<Experiment> Best() const;
  bool AimMet() const;
  // Where the best experiment's gain lies on axis 0 or 1.
  GainAxis::End EdgeOfBest(int axis) const;

 private:
  enum class Phase { Start, Scan, Boundary, Compass, Confirm, Done };
  struct Point {
    double u[2];  // log10 of the gains
  };
  struct Edge {
    GainPair inside;   // meets the track's aim
    GainPair outside;  // beyond it, or failed
    ExperimentResult insideResult;
    std::size_t track;  // whose aim's border it crosses
  };

  bool HasBudget();
  bool NeedsRun(const GainPair& candidate);
  std::optional<GainPair> Plan();
  void Take(const GainPair& pair, const ExperimentResult& result);

  void BeginScan();
  void BeginBoundary();
  void ConsiderEdge(std::vector<Edge>& edges, const GainPair& a, const GainPair& b, std::size_t track);
  std::optional<GainPair> PlanBoundary();
  void TakeBoundary(const GainPair& pair, const ExperimentResult& result);
  void BeginCompass(std::size_t track);
  std::optional<GainPair> PlanCompass();
  void TakeCompass(const GainPair& pair, const ExperimentResult& result);
  void EndCompassRound();
  std::optional<GainPair> PlanConfirm();

  const TuningAim& CurrentAim() const;
  // The worst run of `pair` under `aim`, or null when it never ran.
  const Experiment* Known(const GainPair& pair, const TuningAim& aim) const;
  int RunsOf(const GainPair& pair) const;
  bool BeyondFailure(const GainPair& pair, const GainPair& origin) const;
  GainPair Round(const Point& point) const;
  std::optional<Experiment> BestUnder(const TuningAim& aim) const;

  GainAxis m_first;
  GainAxis m_second;
  TuningAim m_aim;
  TuningAim m_rankAim;  // the aim less the margin: what the search ranks by
  int m_maxExperiments;
  int m_confirmations;  // experiments kept back to run the best again
  int m_confirmed = 0;  // runs of a best again so far
  std::vector<TuningAim> m_tracks;  // the compass searches' aims, in order
  Phase m_phase = Phase::Start;
  std::optional<GainPair> m_pending;
  std::vector<Experiment> m_history;

  std::vector<GainPair> m_scan;
  std::size_t m_scanIndex = 0;
  GainPair m_scanCells[3][3];
  int m_scanEnd = 0;  // experiments when the scan ended

  std::vector<Edge> m_edges;
  std::size_t m_edge = 0;
  int m_depth = 0;
  bool m_edgeImproving = false;  // the last halving made the inside end faster

  std::size_t m_track = 0;
  int m_trackEnd = 0;  // the experiment count at which this track gives way
  GainPair m_incumbent;
  ExperimentResult m_incumbentResult;
  std::array<double, 2> m_step{};
  int m_incumbentNumber = 0;
  std::array<int, 8> m_directions{};  // into the direction table, the next to try first
  std::array<std::optional<ExperimentResult>, 8> m_polled;  // this round's results, by direction
  std::size_t m_poll = 0;
};

}  // namespace zembra::tuning
