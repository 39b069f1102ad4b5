#include "tuning/StepController.h"

#include <algorithm>

namespace zembra {

StepController::StepController(StepLink& link)
    : m_link(link), m_test([this](const std::string& command) { return m_link.SendStepCommand(command); }) {}

void StepController::AddObserver(StepObserver* observer) { m_observers.push_back(observer); }

void StepController::RemoveObserver(StepObserver* observer) {
  m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

std::optional<QString> StepController::Start(const StepTestSetup& setup, const StepTestConditions& conditions,
                                             std::uint32_t now) {
  if (std::optional<QString> refusal = m_test.Start(setup, conditions, now)) return refusal;
  const SendResult taken = m_link.HoldForStep(setup.kind);
  if (!WasSent(taken)) {
    (void)m_test.Abort(QStringLiteral("无法开始采样（%1）").arg(RefusalReason(taken)), false, StepEnd::StreamRefused);
    return m_test.Trouble();
  }
  m_holding = true;
  m_runGains = m_gains ? m_gains(setup.kind) : StepGains{};
  Tell([](StepObserver& o) { o.OnStepStarted(); });
  return std::nullopt;
}

void StepController::OnSample(double value, std::uint32_t tick) {
  if (!m_test.Active()) return;
  const bool first = !m_test.Newest();
  const StepEvent event = m_test.OnSample(value, tick);
  if (event != StepEvent::None) {
    Handle(event);
    return;
  }
  if (const std::optional<TimedValue> newest = m_test.Newest())
    Tell([&](StepObserver& o) { o.OnStepSample(*newest, first); });
}

void StepController::Tick(std::uint32_t now) { Handle(m_test.Tick(now)); }

void StepController::Abort(StepEnd cause, bool stopMotor) {
  Handle(m_test.Abort(StepEndReason(cause), stopMotor, cause));
}

bool StepController::ClearRuns() {
  if (Active()) return false;
  m_runs.Clear();
  return true;
}

void StepController::Handle(StepEvent event) {
  switch (event) {
    case StepEvent::None:
      return;
    case StepEvent::StepSent:
      Tell([](StepObserver& o) { o.OnStepSent(); });
      return;
    case StepEvent::Finished:
    case StepEvent::Aborted:
      End();
      return;
  }
}

void StepController::End() {
  // Given back first, so an observer that starts the next run finds the
  // link free.
  if (m_holding) {
    m_holding = false;
    m_link.ReleaseFromStep();
  }
  StepOutcome outcome;
  outcome.cause = m_test.Cause();
  outcome.trouble = m_test.Trouble();
  if (m_test.Phase() == StepPhase::Done) {
    StepRun run;
    run.kind = m_test.Setup().kind;
    run.size = m_test.Setup().size;
    run.target = m_test.Target().value_or(0.0);
    run.samples = m_test.SamplesFromStep();
    run.figures = m_test.Figures();
    run.gains = m_runGains;
    outcome.run = &m_runs.Add(std::move(run));
  }
  Tell([&](StepObserver& o) { o.OnStepEnded(outcome); });
}

}  // namespace zembra
