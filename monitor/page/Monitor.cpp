#include "monitor/page/Monitor.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "link/TransactionEngine.h"
#include "monitor/chart/LineChartCtrl.h"
#include "monitor/core/ChartSelection.h"
#include "monitor/page/ChartAxesPanel.h"
#include "monitor/page/SamplePlot.h"
#include "platform/Gbk.h"
#include "platform/Prompter.h"
#include "platform/Tick.h"
#include "platform/WindowMessages.h"

namespace zembra {
namespace {

int SeriesIndex(MonitorSeries s) { return static_cast<int>(s); }

}  // namespace

CMonitor::CMonitor()
    : CPropertyViewPage(IDD, kTemplateSize, QStringLiteral("PID调试")),
      m_motion([this](const std::string& command) { return m_session.SendMotion(command); },
               [this](const QString& text) { Status(text); },
               [this](const QString& refusal) { m_controls.ShowMotionRefusal(refusal); }),
      m_spikeFactors([] { return SpikeFactors{}; }),
      m_step(*this),
      m_stepPanel(m_step),
      m_view(m_controls, m_settings, m_samples, m_stepPanel, m_step.Runs()),
      m_remembered(m_controls, m_settings, m_stepPanel, m_view),
      m_viewBar(m_controls, m_settings, m_samples),
      m_export(m_view, m_controls, m_samples, m_stepPanel) {
  setObjectName(QStringLiteral("CMonitor"));
  setAccessibleName(QStringLiteral("PID调试"));
  m_step.SetGainSource([this](StepKind kind) {
    if (m_tuning)
      if (std::optional<StepGains> tuned = m_tuning->RunGains(kind)) return *tuned;
    return m_pageGains ? m_pageGains(kind) : StepGains{};
  });
}

CMonitor::~CMonitor() = default;

void CMonitor::AttachLink(TransactionEngine& engine) {
  m_session.Attach(engine);
  m_session.SetAnswerSink([this](const PollAnswer& answer) { OnAnswer(answer); });
  m_engine = &engine;
  SetUpTuning();
}

void CMonitor::SetUpTuning() {
  if (!m_engine || !m_controls.axes || m_tuning) return;
  m_gainLink = std::make_unique<tuning::RequesterGainLink>(*m_engine);
  m_tuning = std::make_unique<TuningPanel>(m_step, *m_gainLink);
  m_tuning->Attach(m_controls.tune, {[this] { return StepConditions(); }, [this] { return ReadStepSetup(); },
                                     [this](const QString& text) { Status(text); }, [this] { ShowTunedRuns(); },
                                     [this](const std::vector<tuning::GainValue>& values) {
                                       if (m_tuningApplied) m_tuningApplied(values);
                                     },
                                     [this](const std::vector<tuning::UncertainGain>& gains) {
                                       if (m_tuningUncertain) m_tuningUncertain(gains);
                                     }});
  m_tuning->Wire(this);
}

std::optional<StepTestSetup> CMonitor::ReadStepSetup() {
  StepTestSetup setup;
  if (!m_controls.step.Read(setup)) return std::nullopt;
  return setup;
}

void CMonitor::ShowTunedRuns() {
  m_controls.step.ShowRuns(Runs());
  if (const auto span = Runs().ValueSpan()) ViewNavigator(Chart().Scale()).FitRoundY(span->first, span->second);
  m_view.Redraw();
}

void CMonitor::QueueSample(const PolledValue& value) {
  m_pendingSamples.push_back(value);
  // One message charts everything queued until it is handled.
  if (m_pendingSamples.size() == 1) PostMessage(Handle(), WM_MON_SAMPLE);
}

void CMonitor::DetachLink() {
  // The link goes: a tuning still running ends here, its restore with it;
  // the result says which gains the drive may hold.
  if (m_tuning) m_tuning->Abort(tuning::TuningEnd::WindowClosed);
  m_tuning.reset();
  m_gainLink.reset();
  m_engine = nullptr;
  KillTimer(Handle(), TIMER_MONITOR_POLL);
  KillTimer(Handle(), TIMER_STEP_TEST);
  m_session.Detach();
}

CLineChartCtrl& CMonitor::Chart() { return m_controls.axes->Chart(); }

bool CMonitor::OnInitDialog() {
  m_controls.Build(this);
  m_controls.Show(m_settings);

  CLineChartCtrl& chart = Chart();
  chart.SetNotifyWindow(Handle());
  chart.AttachToFrame();
  SamplePlot::AddSeries(chart);
  StepPanel::AddSeries(chart);
  m_stepPanel.Attach(m_controls.step, chart, kRunSeriesBase,
                     {[this] { return StepConditions(); }, [this](const QString& text) { Status(text); },
                      [this](const QString& unit) { m_view.EnterStepView(unit); },
                      [this] { m_view.LeaveStepView(); }, [this] { m_view.Redraw(); }});
  m_stepPanel.ShowSetup();
  chart.SetYRange(2000, 0);
  chart.SetXRange(0, 20000);
  SetTimer(Handle(), TIMER_CURSOR_READOUT, kReadoutPeriodMs);
  m_view.DrawGrid();
  m_viewBar.SetZoomMode(false);
  ShowMotionCaptions();
  m_view.ShowMonitorUnit();
  ViewNavigator(chart.Scale()).ApplyBaseLine(m_settings.yBaseLine, m_settings.yReference);
  Wire();
  SetUpTuning();
  m_remembered.ApplyIfOn();
  m_view.Redraw();
  return true;
}

void CMonitor::RememberSettings() { m_remembered.TurnOn(); }

void CMonitor::Wire() {
  const MonitorControls& c = m_controls;
  connect(c.start, &QPushButton::clicked, this, [this] { OnStart(); });
  connect(c.stop, &QPushButton::clicked, this, [this] { StopMonitoring(StopCause::Button); });
  connect(c.run, &QPushButton::clicked, this, [this] { OnRun(); });
  connect(c.emergencyStop, &QPushButton::clicked, this, [this] { OnEmergencyStop(); });
  m_viewBar.Wire(this, {[this] { return UpdateData(true); }, [this] { m_view.Redraw(); },
                        [this] { m_remembered.SaveSpans(); }});
  m_remembered.Wire(this);
  for (QRadioButton* option : c.content)
    connect(option, &QRadioButton::clicked, this, [this] { OnContentChanged(); });
  m_export.Wire(this, [this](const QString& text) { Status(text); });
  m_stepPanel.Wire(this);
  // A new size or pixel density leaves a blank image: draw the view again.
  connect(&Chart(), &CLineChartCtrl::plotResized, this, [this] { m_view.Redraw(); });
}

bool CMonitor::UpdateData(bool save) {
  if (!m_controls.axes) return true;  // no controls yet
  if (save) return m_controls.Read(m_settings);
  m_controls.Show(m_settings);
  m_stepPanel.ShowSetup();
  return true;
}

void CMonitor::Status(const QString& text) {
  if (m_status) m_status(text);
}

void CMonitor::ShowError(const QString& text) {
  CurrentPrompter().ShowMessage(text, QString::fromUtf8(kErrorCaption), PromptIcon::Error);
}

bool CMonitor::CheckConnected() {
  if (m_session.Connected()) return true;
  ShowError(QStringLiteral("请先连接驱动器"));
  return false;
}

std::intptr_t CMonitor::OnMessage(const WindowMessage& message) {
  switch (message.msg) {
    case WM_MON_SAMPLE:
      ChartPendingSamples();
      return 0;
    case WM_MON_TIMEOUT:
      if (m_session.Monitoring()) StopMonitoring(StopCause::Timeout);
      return 0;
    case WM_PAGE_ACTIVATED:
      if (m_session.Connected()) m_samples.SetSpikeFactors(m_spikeFactors());
      return 0;
    case WM_PAGE_LEAVING:
      if (m_tuning) m_tuning->Abort(tuning::TuningEnd::PageLeft);
      if (m_session.Monitoring()) StopMonitoring(StopCause::Leaving);
      m_viewBar.SetZoomMode(false);
      return 0;
    case WM_CHART_SELECT:
      if (message.wParam) m_viewBar.OnZoomSelection(*reinterpret_cast<const ChartSelection*>(message.wParam));
      return 0;
    default:
      return MessageWindow::OnMessage(message);
  }
}

void CMonitor::OnTimer(std::uint32_t timerId) {
  switch (timerId) {
    case TIMER_MONITOR_POLL:
      OnPollTimer();
      break;
    case TIMER_CURSOR_READOUT:
      m_viewBar.UpdateCursorReadout();
      break;
    case TIMER_STEP_TEST:
      // Answers already taken count before the clock: a busy window must
      // not end a recording short of samples it holds.
      ChartPendingSamples();
      m_step.Tick(TickCount());
      break;
    default:
      break;
  }
}

// --- monitoring -------------------------------------------------------------

void CMonitor::OnStart() {
  if (TuningBusy()) return ShowError(QStringLiteral("正在自动整定"));
  if (!CheckConnected()) {
    UpdateData(false);
    return;
  }
  if (!UpdateData(true)) return;
  const std::uint32_t now = TickCount();
  // Held already, or another window awaits a reply: nothing happens, as
  // the page always did.
  if (!WasSent(m_session.Begin(StreamHolder::Monitoring, m_settings.content, ToGbk(m_settings.userCommand) + "\r",
                               now)))
    return;
  m_view.LeaveStepView();
  CLineChartCtrl& chart = Chart();
  if (chart.Scale().x.min > 0.000001) chart.SetXRange(0, chart.Scale().x.span);
  m_view.DrawGrid();
  Status(QStringLiteral("开始监测"));
  m_samples.Clear();
  m_pendingSamples.clear();
  m_controls.axes->update();
  ShowStreamHeld(true);
  StartPolling(m_settings.fastSampling, now);
  ShowLinkRate(now);
}

void CMonitor::ShowStreamHeld(bool held) {
  if (held) {
    SetTimer(Handle(), TIMER_MONITOR_POLL, kPollPeriodMs);
    m_lastPoll = SendResult::Sent;
  } else {
    KillTimer(Handle(), TIMER_MONITOR_POLL);
    KillTimer(Handle(), TIMER_STEP_TEST);
    Status(QStringLiteral("停止监测"));
    m_controls.linkRate->setStyleSheet(QString());
  }
  m_controls.SetContentEnabled(!held);
  m_controls.ShowMonitoring(held);
}

void CMonitor::ShowLinkRate(std::uint32_t now) {
  QString text = m_session.RateText(now);
  if (!WasSent(m_lastPoll)) text += QStringLiteral("，轮询命令未能发出（%1）").arg(RefusalReason(m_lastPoll));
  m_controls.ShowLinkRate(text, m_session.DriveSilent(now) || !WasSent(m_lastPoll));
}

void CMonitor::StopMonitoring(StopCause cause) {
  // Stopping is never refused: it sends nothing, and a field left invalid
  // or a lost connection must not keep the page owning the link.
  switch (m_session.Holder()) {
    case StreamHolder::Nobody:
      return;
    case StreamHolder::Monitoring:
      m_session.End();
      ShowStreamHeld(false);
      break;
    case StreamHolder::StepTest:
      // A run cut short by anything but its own end stops the motor it
      // moved, and gives the stream back through its own ending; a stream
      // no run holds any more must not stay held either.
      m_step.Abort(StepEndOf(cause));
      if (m_session.Holder() == StreamHolder::StepTest) ReleaseFromStep();
      break;
  }
  ShowStopCause(cause);
}

void CMonitor::ShowStopCause(StopCause cause) {
  switch (cause) {
    case StopCause::Button:
      break;
    case StopCause::Leaving:
      UpdateData(false);
      break;
    case StopCause::Timeout:
      CurrentPrompter().ShowMessage(QStringLiteral("超时，已关闭监测"), QStringLiteral("伺服运控管理系统"),
                                    PromptIcon::None);
      break;
    case StopCause::ConnectionLost:
      m_controls.ShowLinkRate(QStringLiteral("连接已断开，监测已停止"), false);
      break;
  }
}

void CMonitor::OnPollTimer() {
  // The connection is gone (the port was lost): polling a dead line would
  // keep the link from every other window, the reconnection included.
  if (!m_session.Connected()) {
    StopMonitoring(StopCause::ConnectionLost);
    return;
  }
  const std::uint32_t now = TickCount();
  // With fast sampling the link sends the polls; the timer keeps the texts.
  if (!m_fastSampling) Poll(now);
  // With fast sampling the texts follow the timer, not each poll: a label
  // restyled two hundred times a second would cost the window its pace.
  Status(m_session.PollStatus());
  ShowLinkRate(now);
}

void CMonitor::StartPolling(bool fast, std::uint32_t now) {
  m_fastSampling = fast;
  // The first slow poll comes with the timer's first tick; fast ones start
  // now and the link sends each next one the moment an answer is complete.
  if (fast) m_lastPoll = m_session.StartFastSampling(now).sent;
}

void CMonitor::Poll(std::uint32_t now) { m_lastPoll = m_session.Poll(now).sent; }

void CMonitor::OnAnswer(const PollAnswer& answer) {
  if (answer.value) QueueSample(*answer.value);
}

void CMonitor::ChartPendingSamples() {
  std::deque<PolledValue> samples;
  samples.swap(m_pendingSamples);
  // A run that ends inside the batch (overspeed) leaves the rest to no one:
  // they were asked for the run and must not become monitoring samples.
  const bool stepping = m_session.Holder() == StreamHolder::StepTest;
  for (const PolledValue& value : samples) {
    if ((m_session.Holder() == StreamHolder::StepTest) != stepping) break;
    OnSample(value);
  }
}

void CMonitor::OnSample(const PolledValue& value) {
  const MonitorSeries series = value.series;
  if (SeriesIndex(series) < 0 || SeriesIndex(series) >= SampleStore::kSeriesCount) return;
  if (m_session.Holder() == StreamHolder::StepTest) {
    const MonitorSeries watched =
        m_step.Setup().kind == StepKind::SpeedStep ? MonitorSeries::Speed : MonitorSeries::Position;
    if (series == watched) m_step.OnSample(StepSample{double(value.value), value.time, value.polledAt, value.pollBytes, value.answeredAt});
    return;
  }
  CLineChartCtrl& chart = Chart();
  // Stamped with its own arrival, so samples charted in one batch keep
  // their spacing.
  const SampleResult result = m_samples.Add(series, value.value, value.time, chart.Scale().x);
  if (result.outcome == SampleOutcome::TimedOut) PostMessage(Handle(), WM_MON_TIMEOUT);
  if (SamplePlot::Draw(chart, m_samples, series, result)) m_controls.axes->update();
}

// --- motion -----------------------------------------------------------------

void CMonitor::OnRun() {
  if (!CheckConnected()) return;
  // Stopping a run needs no settings: a field left invalid must not keep
  // the motor turning.
  if (!m_motion.Running() && !UpdateData(true)) return;
  m_motion.Run(m_settings);
  ShowMotionCaptions();
}

void CMonitor::OnEmergencyStop() {
  if (!CheckConnected()) return;
  const bool wasLatched = m_motion.Latched();
  m_motion.EmergencyStop();
  ShowMotionCaptions();
  // The emergency stop halts the motor; when it did not go out, V0 still tries.
  const bool latched = !wasLatched && m_motion.Latched();
  m_step.Abort(StepEnd::EmergencyStop, !latched);
  if (m_tuning) m_tuning->Abort(tuning::TuningEnd::EmergencyStop);
}

// --- the hosted step test ---------------------------------------------------

SendResult CMonitor::HoldForStep(StepKind kind) {
  const std::uint32_t now = TickCount();
  const MonitorContent content = kind == StepKind::SpeedStep ? MonitorContent::Speed : MonitorContent::Position;
  const SendResult taken = m_session.Begin(StreamHolder::StepTest, content, std::string(), now);
  if (!WasSent(taken)) return taken;
  // A step test samples at the wire's speed, whatever the page's own choice.
  m_pendingSamples.clear();
  ShowStreamHeld(true);
  SetTimer(Handle(), TIMER_STEP_TEST, kStepTickMs);
  StartPolling(true, now);
  return taken;
}

void CMonitor::ReleaseFromStep() {
  m_session.End();
  // Answers taken before the link went back belong to the run, not to the
  // monitoring samples kept for the view.
  m_pendingSamples.clear();
  ShowStreamHeld(false);
}

SendResult CMonitor::SendStepCommand(const std::string& command, LinkInstant* sentAt) {
  return m_session.SendMotion(command, sentAt);
}

std::chrono::microseconds CMonitor::WireTime(std::size_t bytes) const { return m_session.WireTime(bytes); }

void CMonitor::PausePolls() { m_session.PauseFastSampling(); }

bool CMonitor::LineQuiet() const { return m_session.LineQuiet(); }

void CMonitor::ResumePollsAt(LinkInstant at) {
  WaitInPlaceFor(at);
  if (m_session.Holder() == StreamHolder::StepTest) StartPolling(true, TickCount());
}

StepTestConditions CMonitor::StepConditions() {
  const SpikeFactors factors = m_spikeFactors();
  StepTestConditions conditions;
  conditions.connected = m_session.Connected();
  // A tuning counts as a parameter operation: nothing else starts beside it.
  conditions.parameterOperation = (m_parameterBusy && m_parameterBusy()) || TuningBusy();
  conditions.monitoring = m_session.Monitoring();
  conditions.motorRunning = m_motion.Running();
  conditions.maxSpeed = factors.maxSpeed;
  conditions.encoderResolution = factors.encoderResolution;
  return conditions;
}

void CMonitor::ShowMotionCaptions() {
  m_controls.run->setText(m_motion.RunCaption());
  m_controls.run->setAccessibleName(m_motion.RunCaption());
  m_controls.emergencyStop->setText(m_motion.EmergencyCaption());
  m_controls.emergencyStop->setAccessibleName(m_motion.EmergencyCaption());
}

void CMonitor::OnContentChanged() {
  if (!UpdateData(true)) return;
  m_view.ShowMonitorUnit();
  update();
}

}  // namespace zembra
