#pragma once
// tune: the auto-tuning of one loop on one drive, as the step test's room
// runs it, over this port's own link; then, when asked and the aim was
// met, the best gains written to the drive's RAM and read back, and on
// request stored in its EEPROM. Without --apply the drive keeps the gains
// it had. SIGINT and SIGTERM end the tuning at once and give the drive its
// earlier gains back before the run ends.
#include <functional>
#include <memory>
#include <optional>

#include "cli/PortPlan.h"
#include "cli/PortReport.h"
#include "cli/PortTask.h"
#include "drive/EepromSave.h"
#include "platform/WindowRuntime.h"
#include "tuning/AutoTuner.h"
#include "tuning/LinkStepSession.h"
#include "tuning/RequesterGainLink.h"
#include "tuning/StepController.h"

namespace zembra::cli {

class TuneTask : public PortTask, public MessageWindow {
 public:
  // The step test's clock: how often the run is ticked.
  static constexpr std::uint32_t kTickMs = 10;

  TuneTask(TransactionEngine& engine, const TunePlan& plan, PortReport& report, std::function<void()> onProgress);
  ~TuneTask() override;

  void Start(Done done) override;
  void Interrupt() override;
  void Abort(const QString& reason) override;
  QString Progress() const override;

  void OnTimer(std::uint32_t timerId) override;

 private:
  enum Timer : std::uint32_t { kTimerTick = 1, kTimerDone = 2 };
  enum class Phase { Idle, Tuning, Writing, Reading, Saving, Done };

  void OnTuned(const tuning::TuningResult& result);
  void Judge(const tuning::TuningResult& result);
  void WriteBest(std::size_t index);
  void OnBestWritten(std::size_t index, const tuning::WriteReport& report);
  void ReadBack();
  void OnReadBack(const tuning::ReadReport& report);
  void Save();
  void Finish();
  void Changed();

  TransactionEngine& m_engine;
  TunePlan m_plan;
  PortReport& m_report;
  std::function<void()> m_onProgress;
  Done m_done;
  Phase m_phase = Phase::Idle;
  bool m_interrupted = false;

  tuning::LinkStepSession m_steps;
  StepController m_controller{m_steps};
  tuning::RequesterGainLink m_gains;
  std::unique_ptr<tuning::AutoTuner> m_tuner;
  drive::EepromSave m_save;
};

}  // namespace zembra::cli
