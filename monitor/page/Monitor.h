#pragma once
// The monitoring page, second tab of the sheet view: polls one quantity
// ten times a second, or as fast as the line carries with fast sampling,
// and charts the answers live, moves the motor and
// latches its emergency stop, and lets the user pan, zoom and export the
// curves. The link work, the sample handling, the view arithmetic and the
// motion states are plain classes; the page wires them to its controls.
// It hosts the step test: the page lends it the link's stream, forwards
// its timer and its samples, and shows its runs on the chart.
#include <QSize>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "monitor/page/ChartExport.h"
#include "monitor/page/ChartView.h"
#include "monitor/page/MonitorControls.h"
#include "monitor/page/MonitorSession.h"
#include "monitor/page/RememberedSettings.h"
#include "monitor/page/StopCause.h"
#include "monitor/page/ViewBar.h"
#include "monitor/core/MonitorSettings.h"
#include "monitor/core/MotionController.h"
#include "monitor/core/SampleStore.h"
#include "monitor/core/ViewNavigator.h"
#include "pagehost/PropertyViewPage.h"
#include "tuning/StepController.h"
#include "tuning/StepLink.h"
#include "tuning/panel/StepPanel.h"
#include "tuning/panel/TuningPanel.h"
#include "tuning/RequesterGainLink.h"

namespace zembra {

class CLineChartCtrl;
class TransactionEngine;

class CMonitor : public CPropertyViewPage, private StepLink {
  Q_OBJECT

 public:
  enum : int { IDD = 142 };
  // The size the page is laid out for; the host fits its view to it.
  static constexpr QSize kTemplateSize{800, 560};
  static constexpr std::uint32_t kPollPeriodMs = 100;
  static constexpr std::uint32_t kReadoutPeriodMs = 100;
  static constexpr std::uint32_t kStepTickMs = 10;
  // The kept step tests are drawn on series of their own after the five
  // monitoring series, one per colour of the runs' palette.
  static constexpr int kRunSeriesBase = SampleStore::kSeriesCount;

  using StatusSink = std::function<void(const QString&)>;
  using SpikeFactorSource = std::function<SpikeFactors()>;
  // The loop gains and acceleration the parameter page shows for a kind of step.
  using StepGainSource = StepController::GainSource;
  // Whether the parameter page runs a read, write or other operation.
  using BusySource = std::function<bool()>;

  CMonitor();
  ~CMonitor() override;

  void AttachLink(TransactionEngine& engine);
  // Before the engine goes: gives the link back if the page holds it.
  void DetachLink();
  // Where the page's progress texts go (the main frame's status pane).
  void SetStatusSink(StatusSink sink) { m_status = std::move(sink); }
  // Maximum speed and encoder resolution, taken each time the page is shown.
  void SetSpikeFactorSource(SpikeFactorSource source) { m_spikeFactors = std::move(source); }
  // Taken when a step test starts, so each run is labelled with what it ran with.
  // While tuning, a run is labelled with the candidate gains it ran with.
  void SetStepGainSource(StepGainSource source) { m_pageGains = std::move(source); }
  void SetParameterBusySource(BusySource source) { m_parameterBusy = std::move(source); }
  // Where "自动整定" tells what it left on the drive: the best gains
  // applied, or gains it could not restore.
  using AppliedSink = std::function<void(const std::vector<tuning::GainValue>&)>;
  using UncertainSink = std::function<void(const std::vector<tuning::UncertainGain>&)>;
  void SetTuningSinks(AppliedSink applied, UncertainSink uncertain) {
    m_tuningApplied = std::move(applied);
    m_tuningUncertain = std::move(uncertain);
  }
  // From now on the page's settings (what is polled, fast sampling, the
  // spans, the step test's settings) come from the program's settings
  // file, and each change the user makes goes back into it. Without this
  // the page starts from its defaults and writes nothing.
  void RememberSettings();

  // A polled value with its arrival time, charted in a message of its own
  // so a burst of replies never draws inside the link's delivery.
  void QueueSample(const PolledValue& value);

  std::intptr_t OnMessage(const WindowMessage& message) override;
  void OnTimer(std::uint32_t timerId) override;
  bool UpdateData(bool save) override;

  CLineChartCtrl& Chart();
  const SampleStore& Samples() const { return m_samples; }
  const MonitorSettings& Settings() const { return m_settings; }
  const MonitorControls& Controls() const { return m_controls; }
  bool Monitoring() const { return m_session.Monitoring(); }
  StreamHolder Holder() const { return m_session.Holder(); }
  bool ZoomMode() const { return m_viewBar.ZoomMode(); }
  bool Running() const { return m_motion.Running(); }
  bool EmergencyLatched() const { return m_motion.Latched(); }
  const StepController& Step() const { return m_step; }
  StepController& Step() { return m_step; }
  const StepRunHistory& Runs() const { return m_step.Runs(); }
  // "自动整定", once the page has both its controls and a link.
  TuningPanel* Tuning() { return m_tuning.get(); }
  // A tuning runs or its best gains are being written: a parameter
  // operation the parameter page must not run beside.
  bool TuningBusy() const { return m_tuning && m_tuning->Busy(); }
  // The chart shows the kept step tests rather than the monitoring samples.
  bool StepView() const { return m_view.StepView(); }

 protected:
  bool OnInitDialog() override;

 private:
  void Wire();
  void Status(const QString& text);
  bool CheckConnected();
  void ShowError(const QString& text);

  void OnStart();
  void StopMonitoring(StopCause cause);
  void ShowStopCause(StopCause cause);
  void OnPollTimer();
  // Polls each timer tick, or, fast, as the link chains them.
  void StartPolling(bool fast, std::uint32_t now);
  void Poll(std::uint32_t now);
  void OnAnswer(const PollAnswer& answer);
  void ShowLinkRate(std::uint32_t now);
  void ChartPendingSamples();
  void OnSample(const PolledValue& value);
  // The stream's UI while someone holds it, and back when it is given back.
  void ShowStreamHeld(bool held);

  // What the hosted step test gets of the page.
  SendResult HoldForStep(StepKind kind) override;
  void ReleaseFromStep() override;
  SendResult SendStepCommand(const std::string& command, LinkInstant* sentAt) override;
  std::chrono::microseconds WireTime(std::size_t bytes) const override;
  void PausePolls() override;
  bool LineQuiet() const override;
  void ResumePollsAt(LinkInstant at) override;
  StepTestConditions StepConditions();
  // Makes "自动整定" once both the controls and the link are there.
  void SetUpTuning();
  // The step test's settings for a tuning; nothing (the user told) when an entry is not a number.
  std::optional<StepTestSetup> ReadStepSetup();
  // The tuning replaced the kept runs: their figures, and the chart fitted to them.
  void ShowTunedRuns();
  void OnRun();
  void OnEmergencyStop();
  void ShowMotionCaptions();

  void OnContentChanged();

  MonitorControls m_controls;
  MonitorSettings m_settings;
  MonitorSession m_session;
  bool m_fastSampling = false;  // the link chains the polls
  std::deque<PolledValue> m_pendingSamples;
  MotionController m_motion;
  SampleStore m_samples;
  StatusSink m_status;
  SpikeFactorSource m_spikeFactors;
  BusySource m_parameterBusy;
  StepController m_step;
  StepPanel m_stepPanel;
  StepGainSource m_pageGains;
  AppliedSink m_tuningApplied;
  UncertainSink m_tuningUncertain;
  TransactionEngine* m_engine = nullptr;
  std::unique_ptr<tuning::RequesterGainLink> m_gainLink;
  std::unique_ptr<TuningPanel> m_tuning;
  ChartView m_view;
  RememberedSettings m_remembered;
  ViewBar m_viewBar;
  SendResult m_lastPoll = SendResult::Sent;
  ChartExport m_export;
};

}  // namespace zembra
