#include "tuning/GainSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace zembra::tuning {
namespace {

// The scan's points lie at the middles of three equal thirds of each
// logarithmic span; a compass search's first step is half a third.
constexpr double kScanFractions[] = {1.0 / 6.0, 0.5, 5.0 / 6.0};
constexpr double kFirstStepShare = 1.0 / 6.0;
// The centre first (it is usually the start), then the four that differ
// from it in one gain, then the corners: a corner beyond a failed edge
// point is then known to lie beyond a failure before it would run.
constexpr int kScanOrder[][2] = {{1, 1}, {0, 1}, {2, 1}, {1, 0}, {1, 2}, {0, 0}, {2, 0}, {0, 2}, {2, 2}};
// The directions a compass search tries, as steps of each gain: along each
// gain first, then the diagonals.
constexpr int kDirections[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
// Planning ends whatever the results: every plan runs an experiment, or
// moves a halving or a compass search on over finitely many whole pairs.
// This bound only guards that argument.
constexpr int kMaxPlansPerCall = 10000;

double LogOf(int gain) { return std::log10(static_cast<double>(gain)); }

int GainAt(double u, const GainAxis& axis) {
  const double gain = std::round(std::pow(10.0, u));
  return static_cast<int>(std::clamp(gain, static_cast<double>(axis.Low()), static_cast<double>(axis.High())));
}

int GainOf(const GainPair& pair, int axis) { return axis == 0 ? pair.first : pair.second; }

double Margin(const GainSearchOptions& options) {
  const double margin = options.overshootMarginPercent;
  return std::isfinite(margin) && margin > 0.0 ? margin : 0.0;
}

// Whether `candidate` lies beyond `failed` as seen from `origin`: on every
// gain the failure moved, in the same direction and at least as far.
bool Beyond(const GainPair& candidate, const GainPair& failed, const GainPair& origin) {
  if (failed == origin) return false;
  for (int axis = 0; axis < 2; ++axis) {
    const std::int64_t f = static_cast<std::int64_t>(GainOf(failed, axis)) - GainOf(origin, axis);
    const std::int64_t c = static_cast<std::int64_t>(GainOf(candidate, axis)) - GainOf(origin, axis);
    if (f != 0 && ((f > 0) != (c > 0) || std::llabs(f) > std::llabs(c))) return false;
  }
  return true;
}

}  // namespace

GainSearch::GainSearch(GainAxis first, GainAxis second, TuningAim aim, GainSearchOptions options)
    : m_first(first),
      m_second(second),
      m_aim(aim),
      m_rankAim(aim.Capped(aim.MaxOvershootPercent() - Margin(options))),
      m_maxExperiments(std::clamp(options.maxExperiments, 0, kMaxExperiments)),
      m_confirmations(m_maxExperiments >= kConfirmingBudget ? kConfirmations : 0),
      m_incumbent{first.Start(), second.Start()} {
  const double ridge = options.settlingBandPercent - Margin(options);
  if (std::isfinite(ridge) && ridge > 0.0 && ridge < m_rankAim.MaxOvershootPercent())
    m_tracks.push_back(aim.Capped(ridge));
  m_tracks.push_back(m_rankAim);
}

std::optional<GainPair> GainSearch::Next() {
  if (m_pending) return m_pending;
  for (int plans = 0; plans < kMaxPlansPerCall && m_phase != Phase::Done && HasBudget(); ++plans) {
    const std::optional<GainPair> candidate = Plan();
    if (!candidate) break;
    if (NeedsRun(*candidate)) return m_pending = candidate;
  }
  m_phase = Phase::Done;
  return std::nullopt;
}

bool GainSearch::HasBudget() {
  if (ExperimentCount() >= m_maxExperiments) return false;
  if (m_phase != Phase::Start && ExperimentCount() >= m_maxExperiments - m_confirmations) m_phase = Phase::Confirm;
  if (m_phase == Phase::Compass && ExperimentCount() >= m_trackEnd) BeginCompass(m_track + 1);
  return true;
}

bool GainSearch::NeedsRun(const GainPair& candidate) {
  if (m_phase == Phase::Confirm) return true;
  // The scan looks out from the start, a compass search from where it stands.
  const GainPair origin = m_phase == Phase::Compass ? m_incumbent : GainPair{m_first.Start(), m_second.Start()};
  if (const Experiment* known = Known(candidate, CurrentAim())) {
    Take(candidate, known->result);
    return false;
  }
  if (BeyondFailure(candidate, origin)) {
    Take(candidate, ExperimentResult::Failure(ExperimentOutcome::NotSettled));
    return false;
  }
  return true;
}

bool GainSearch::Report(const ExperimentResult& result) {
  if (!m_pending) return false;
  const GainPair pair = *m_pending;
  m_pending.reset();
  m_history.push_back({ExperimentCount() + 1, pair, result});
  Take(pair, result);
  return true;
}

void GainSearch::Stop() {
  m_pending.reset();
  m_phase = Phase::Done;
}

std::optional<GainPair> GainSearch::Plan() {
  switch (m_phase) {
    case Phase::Start:
      BeginScan();
      return GainPair{m_first.Start(), m_second.Start()};
    case Phase::Scan:
      if (m_scanIndex < m_scan.size()) return m_scan[m_scanIndex++];
      BeginBoundary();
      return PlanBoundary();
    case Phase::Boundary:
      return PlanBoundary();
    case Phase::Compass:
      return PlanCompass();
    case Phase::Confirm:
      return PlanConfirm();
    case Phase::Done:
      break;
  }
  return std::nullopt;
}

void GainSearch::Take(const GainPair& pair, const ExperimentResult& result) {
  if (m_phase == Phase::Boundary) TakeBoundary(pair, result);
  if (m_phase == Phase::Compass) TakeCompass(pair, result);
}

void GainSearch::BeginScan() {
  m_phase = Phase::Scan;
  const double low[2] = {LogOf(m_first.Low()), LogOf(m_second.Low())};
  const double high[2] = {LogOf(m_first.High()), LogOf(m_second.High())};
  for (const auto& cell : kScanOrder) {
    Point point{};
    for (int axis = 0; axis < 2; ++axis)
      point.u[axis] = low[axis] + kScanFractions[cell[axis]] * (high[axis] - low[axis]);
    const GainPair pair = Round(point);
    m_scanCells[cell[0]][cell[1]] = pair;
    if (std::find(m_scan.begin(), m_scan.end(), pair) == m_scan.end()) m_scan.push_back(pair);
  }
}

void GainSearch::BeginBoundary() {
  m_phase = Phase::Boundary;
  m_scanEnd = ExperimentCount();
  // Each border gets its share of the edges, the band's the larger one
  // (it is where the settling time jumps); within a border, the edges
  // whose inside ends rank best first.
  std::size_t share = kMaxBoundaryEdges;
  for (std::size_t track = 0; track < m_tracks.size(); ++track) {
    std::vector<Edge> edges;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) {
        ConsiderEdge(edges, m_scanCells[i][j], m_scanCells[i][j + 1], track);
        ConsiderEdge(edges, m_scanCells[j][i], m_scanCells[j + 1][i], track);
      }
    const TuningAim& aim = m_tracks[track];
    std::stable_sort(edges.begin(), edges.end(),
                     [&](const Edge& a, const Edge& b) { return aim.Better(a.insideResult, b.insideResult); });
    const std::size_t take = track + 1 == m_tracks.size() ? share : std::min(share, kMaxBoundaryEdges - 1);
    edges.resize(std::min(edges.size(), take));
    share -= edges.size();
    m_edges.insert(m_edges.end(), edges.begin(), edges.end());
  }
}

void GainSearch::ConsiderEdge(std::vector<Edge>& edges, const GainPair& a, const GainPair& b, std::size_t track) {
  // An edge with one end inside a border (the band's or the aim's) and the
  // other measured beyond it. (Whether the far end settles faster says
  // little: far beyond the band a response settles late, however close to
  // the border the best lies.)
  const TuningAim& aim = m_tracks[track];
  const Experiment* ea = Known(a, aim);
  const Experiment* eb = Known(b, aim);
  if (!ea || !eb || ea->result.Failed() || eb->result.Failed() || aim.Met(ea->result) == aim.Met(eb->result)) return;
  const Experiment& inside = aim.Met(ea->result) ? *ea : *eb;
  const Experiment& outside = aim.Met(ea->result) ? *eb : *ea;
  edges.push_back({inside.gains, outside.gains, inside.result, track});
}

std::optional<GainPair> GainSearch::PlanBoundary() {
  for (; m_edge < m_edges.size(); ++m_edge, m_depth = 0, m_edgeImproving = false) {
    // Deeper only while the inside end keeps getting markedly faster: the
    // border of a narrow ridge is worth a closer look, a dull one is not.
    if (m_depth >= kMaxBoundaryDepth || (m_depth >= kBoundaryDepth && !m_edgeImproving)) continue;
    const Edge& edge = m_edges[m_edge];
    const Point middle{{(LogOf(edge.inside.first) + LogOf(edge.outside.first)) / 2.0,
                        (LogOf(edge.inside.second) + LogOf(edge.outside.second)) / 2.0}};
    const GainPair pair = Round(middle);
    if (!(pair == edge.inside) && !(pair == edge.outside)) return pair;
  }
  BeginCompass(0);
  return Plan();
}

void GainSearch::TakeBoundary(const GainPair& pair, const ExperimentResult& result) {
  // Halve the edge keeping one end each side of the aim's border.
  Edge& edge = m_edges[m_edge];
  const TuningAim& aim = m_tracks[edge.track];
  if (aim.Met(result)) {
    m_edgeImproving = result.settlingMs < kDeeperShare * edge.insideResult.settlingMs;
    edge.inside = pair;
    edge.insideResult = result;
  } else {
    edge.outside = pair;
  }
  ++m_depth;
}

void GainSearch::BeginCompass(std::size_t track) {
  m_track = track;
  if (track >= m_tracks.size()) {
    m_phase = Phase::Confirm;
    return;
  }
  m_phase = Phase::Compass;
  // The tracks left share what the budget leaves, so a later one is not
  // starved by an earlier one that keeps finding small gains.
  const int left = m_maxExperiments - m_confirmations - ExperimentCount();
  m_trackEnd = ExperimentCount() + left / static_cast<int>(m_tracks.size() - track);
  if (const std::optional<Experiment> best = BestUnder(m_tracks[track])) {
    m_incumbent = best->gains;
    m_incumbentResult = best->result;
    m_incumbentNumber = best->number;
  }
  // Half the scan's spacing; a quarter where the halvings already found
  // the best: its neighbourhood is known to a finer scale.
  const bool refined = m_incumbentNumber > m_scanEnd;
  const double share = refined ? kFirstStepShare / 2.0 : kFirstStepShare;
  m_step = {share * (LogOf(m_first.High()) - LogOf(m_first.Low())),
            share * (LogOf(m_second.High()) - LogOf(m_second.Low()))};
  for (std::size_t i = 0; i < m_directions.size(); ++i) m_directions[i] = static_cast<int>(i);
  m_polled.fill(std::nullopt);
  m_poll = 0;
}

std::optional<GainPair> GainSearch::PlanCompass() {
  while (m_phase == Phase::Compass) {
    if (m_poll == m_directions.size()) {
      EndCompassRound();
      continue;
    }
    const int* direction = kDirections[m_directions[m_poll]];
    Point point{{LogOf(m_incumbent.first), LogOf(m_incumbent.second)}};
    for (int axis = 0; axis < 2; ++axis) point.u[axis] += direction[axis] * m_step[axis];
    const GainPair candidate = Round(point);
    if (!(candidate == m_incumbent)) return candidate;
    ++m_poll;  // rounding or the box keeps this direction where it is
  }
  return Plan();
}

void GainSearch::TakeCompass(const GainPair& pair, const ExperimentResult& result) {
  if (!m_tracks[m_track].Better(result, m_incumbentResult)) {
    m_polled[static_cast<std::size_t>(m_directions[m_poll])] = result;
    ++m_poll;
    return;
  }
  m_polled.fill(std::nullopt);
  // Move, and try the direction that paid first from the new point.
  std::rotate(m_directions.begin(), m_directions.begin() + static_cast<std::ptrdiff_t>(m_poll),
              m_directions.begin() + static_cast<std::ptrdiff_t>(m_poll) + 1);
  m_incumbent = pair;
  m_incumbentResult = result;
  m_poll = 0;
}

void GainSearch::EndCompassRound() {
  // No direction ranked better than where the search stands: look closer,
  // first where the last round came nearest.
  const TuningAim& aim = m_tracks[m_track];
  std::stable_sort(m_directions.begin(), m_directions.end(), [&](int a, int b) {
    const auto& ra = m_polled[static_cast<std::size_t>(a)];
    const auto& rb = m_polled[static_cast<std::size_t>(b)];
    return ra && (!rb || aim.Better(*ra, *rb));
  });
  m_polled.fill(std::nullopt);
  m_poll = 0;
  for (double& step : m_step) step /= 2.0;
  if (m_step[0] < kMinStepDecades && m_step[1] < kMinStepDecades) BeginCompass(m_track + 1);
}

std::optional<GainPair> GainSearch::PlanConfirm() {
  m_phase = Phase::Confirm;
  const std::optional<Experiment> best = Best();
  if (m_confirmed >= kConfirmations || !best || best->result.Failed() || RunsOf(best->gains) > 1) return std::nullopt;
  ++m_confirmed;
  return best->gains;
}

const TuningAim& GainSearch::CurrentAim() const {
  if (m_phase == Phase::Boundary && m_edge < m_edges.size()) return m_tracks[m_edges[m_edge].track];
  return m_phase == Phase::Compass ? m_tracks[m_track] : m_rankAim;
}

const Experiment* GainSearch::Known(const GainPair& pair, const TuningAim& aim) const {
  const Experiment* worst = nullptr;
  for (const Experiment& experiment : m_history)
    if (experiment.gains == pair && (!worst || aim.Better(worst->result, experiment.result))) worst = &experiment;
  return worst;
}

int GainSearch::RunsOf(const GainPair& pair) const {
  return static_cast<int>(std::count_if(m_history.begin(), m_history.end(),
                                        [&](const Experiment& experiment) { return experiment.gains == pair; }));
}

bool GainSearch::BeyondFailure(const GainPair& pair, const GainPair& origin) const {
  return std::any_of(m_history.begin(), m_history.end(), [&](const Experiment& experiment) {
    return experiment.result.Failed() && Beyond(pair, experiment.gains, origin);
  });
}

GainPair GainSearch::Round(const Point& point) const {
  return {GainAt(point.u[0], m_first), GainAt(point.u[1], m_second)};
}

std::optional<Experiment> GainSearch::BestUnder(const TuningAim& aim) const {
  const Experiment* best = nullptr;
  for (const Experiment& experiment : m_history) {
    const Experiment* worst = Known(experiment.gains, aim);
    if (!best || aim.Better(worst->result, best->result)) best = worst;
  }
  return best ? std::optional<Experiment>(*best) : std::nullopt;
}

std::optional<Experiment> GainSearch::Best() const { return BestUnder(m_rankAim); }

bool GainSearch::AimMet() const {
  const std::optional<Experiment> best = Best();
  return best && m_aim.Met(best->result);
}

GainAxis::End GainSearch::EdgeOfBest(int axis) const {
  const std::optional<Experiment> best = Best();
  return best ? Axis(axis).EndAt(GainOf(best->gains, axis)) : GainAxis::End::Inside;
}

}  // namespace zembra::tuning
