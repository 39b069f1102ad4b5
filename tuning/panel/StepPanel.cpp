/*
 * Ties a step controller to the page's widgets and chart. As the controller's observer, the On*
 * handlers update the buttons, progress, trouble text, status line and chart as a run starts,
 * sends its step, delivers samples and ends. Attach must come before Wire, any run or any drawing,
 * because every handler dereferences the controls and chart it stores. Kept runs are drawn on
 * series m_seriesBase plus their colour index, and the live run on the colour the next kept run
 * will get. Replay redraws everything, and Csv and WithLegend export the kept runs.
 */
#include "tuning/panel/StepPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <algorithm>

#include "monitor/chart/LineChartCtrl.h"
#include "monitor/core/ViewNavigator.h"
#include "platform/Tick.h"
#include "tuning/StepRunCsv.h"
#include "tuning/StepSetupProfile.h"

namespace zembra {

StepPanel::StepPanel(StepController& controller) : m_controller(controller) { m_controller.AddObserver(this); }

// The controller is held by reference and must outlive the panel; removing the observer here stops
// it calling a destroyed panel.
StepPanel::~StepPanel() { m_controller.RemoveObserver(this); }

// Only pointers are kept, so the controls and chart must outlive the panel.
void StepPanel::Attach(StepTestControls& controls, CLineChartCtrl& chart, int seriesBase, Host host) {
  m_controls = &controls;
  m_chart = &chart;
  m_seriesBase = seriesBase;
  m_host = std::move(host);
}

void StepPanel::AddSeries(CLineChartCtrl& chart) {
  // One series per palette colour, added in palette order, so series m_seriesBase + i draws in
  // colour i when m_seriesBase is the chart's series count before this call.
  for (int i = 0; i < StepRunHistory::kPaletteSize; ++i) chart.AddSeries(StepRunHistory::Colour(i));
}

void StepPanel::Wire(QObject* context) {
  QObject::connect(m_controls->start, &QPushButton::clicked, context, [this] { OnStartButton(); });
  QObject::connect(m_controls->clear, &QPushButton::clicked, context, [this] { OnClearButton(); });
  for (QRadioButton* kind : m_controls->kind)
    QObject::connect(kind, &QRadioButton::toggled, context, [this](bool on) {
      // Toggled fires for the button turning off as well. Saving only for the one turning on saves
      // once per change of kind.
      if (on) SaveSetup();
    });
  for (QLineEdit* edit : m_controls->Edits())
    QObject::connect(edit, &QLineEdit::editingFinished, context, [this] { SaveSetup(); });
}

void StepPanel::ShowSetup() {
  if (m_controls) m_controls->Show(m_setup);
}

void StepPanel::RememberSetup() {
  m_remember = true;
  // The stored setup replaces the current one and is shown in the entries at once.
  m_setup = StepSetupProfile::Load(Profile());
  ShowSetup();
}

void StepPanel::SaveSetup() {
  // Nothing is written to the profile until RememberSetup has been called.
  if (!m_remember) return;
  // Quietly: an entry still being typed is no reason for a message box.
  if (std::optional<StepTestSetup> setup = m_controls->Parse(m_setup); setup && !StepTest::SetupFault(*setup)) {
    Profile profile;
    StepSetupProfile::Save(profile, *setup);
  }
}

void StepPanel::Status(const QString& text) {
  if (m_host.status) m_host.status(text);
}

// The run being recorded is drawn in the colour the next kept run gets.
int StepPanel::LiveSeries() const { return m_seriesBase + m_controller.Runs().NextColour(); }

void StepPanel::OnStartButton() {
  // While a run is active the start button aborts it instead.
  if (m_controller.Active()) {
    m_controller.Abort(StepEnd::UserAbort);
    return;
  }
  // When the entries cannot be read into the setup, nothing starts.
  if (!m_controls->Read(m_setup)) return;
  // Saved before starting, so the entries are kept even when the controller refuses the run.
  SaveSetup();
  if (std::optional<QString> refusal = m_controller.Start(m_setup, m_host.conditions(), TickCount()))
    m_controls->ShowTrouble(*refusal);
}

void StepPanel::OnClearButton() {
  if (!m_controller.ClearRuns()) return;
  m_controls->ShowRuns(m_controller.Runs());
  m_controls->ShowTrouble(QString());
  m_host.leaveStepView();
  m_host.redraw();
}

void StepPanel::OnStepStarted() {
  const StepTestSetup& setup = m_controller.Setup();
  const bool speedStep = setup.kind == StepKind::SpeedStep;
  m_controls->ShowTrouble(QString());
  m_controls->ShowRunning(true);
  m_host.enterStepView(speedStep ? QStringLiteral("RPM") : QString());
  const double pre = StepTest::PreStepMs(setup);
  // The step sits at 0 on the x axis. For example, if PreStepMs gives 200 for a 1000 ms recording,
  // the range is -200 to 800.
  m_chart->SetXRange(-pre, setup.recordMs - pre);
  // The y range spans both 0 and the step size, so a step of -500 RPM gives -500 to 0. A move's
  // range is set only once its target is known, when the step is sent.
  if (speedStep) ViewNavigator(m_chart->Scale()).FitRoundY(std::min(0, setup.size), std::max(0, setup.size));
  m_host.redraw();
  Status(QStringLiteral("阶跃测试：采样中"));
  // Progress text appears only in a repeated run.
  if (setup.repetitions > 1) Progress(1, QStringLiteral("采样中"));
}

void StepPanel::Progress(int repetition, const QString& doing) {
  // Reads, for example, "第 2/3 次：" followed by what the run is doing.
  const QString text =
      QStringLiteral("第 %1/%2 次：").arg(repetition).arg(m_controller.Setup().repetitions) + doing;
  m_controls->ShowProgress(text);
  Status(QStringLiteral("阶跃测试：") + text);
}

void StepPanel::OnRepetitionRecorded(int done) {
  Progress(done, QStringLiteral("已记录，等待电机回到静止"));
  m_host.redraw();
}

void StepPanel::OnRepetitionStarted(int number) {
  Progress(number, QStringLiteral("采样中"));
  m_host.redraw();
}

void StepPanel::OnStepSent() {
  // The pre-step samples were drawn from when the step was due; it went
  // out later when the drive was slow to answer.
  const std::optional<double> target = m_controller.Target();
  // For a move, the target is the position before the step plus the distance. The view spans from
  // the newest sample to the target, or the target alone when there are no samples.
  if (m_controller.Setup().kind == StepKind::RelativeMove && target) {
    const std::vector<TimedValue> before = m_controller.LiveSamples();
    ViewNavigator(m_chart->Scale()).FitRoundY(before.empty() ? *target : before.back().value, *target);
  }
  Status(QStringLiteral("阶跃测试：已发出阶跃，记录中"));
  if (m_controller.Setup().repetitions > 1) Progress(m_controller.Repetition(), QStringLiteral("已发出阶跃，记录中"));
  m_host.redraw();
}

void StepPanel::OnStepSample(const TimedValue& sample, bool first) {
  // The first sample of a run starts a new stroke instead of joining the previous run's line.
  if (first)
    m_chart->MoveTo(LiveSeries(), sample.timeMs, sample.value);
  else
    m_chart->LineTo(LiveSeries(), sample.timeMs, sample.value);
  m_chart->Refresh();
}

void StepPanel::OnStepEnded(const StepOutcome& outcome) {
  const StepRunHistory& runs = m_controller.Runs();
  m_controls->ShowRunning(false);
  m_controls->ShowProgress(QString());
  m_controls->ShowTrouble(outcome.trouble);
  m_controls->ShowRuns(runs);
  Status(outcome.run ? QStringLiteral("阶跃测试完成") : QStringLiteral("阶跃测试中止"));
  // Every kept run fits the view, not just the newest.
  if (outcome.run) {
    // ValueSpan may give nothing, and then the y range stays as it was.
    if (const auto span = runs.ValueSpan()) ViewNavigator(m_chart->Scale()).FitRoundY(span->first, span->second);
  }
  m_host.redraw();
}

void StepPanel::Replay() {
  CLineChartCtrl& chart = *m_chart;
  const AxisRange x = chart.Scale().x;
  // Assumes samples in time order. Those before the view are skipped; if the first one in range
  // already lies past the right edge, nothing is drawn. After that, samples beyond the edge are
  // left out.
  auto draw = [&](int series, const std::vector<TimedValue>& samples) {
    bool started = false;
    for (const TimedValue& s : samples) {
      if (!started) {
        if (s.timeMs < x.min) continue;
        if (s.timeMs > x.max) break;
        chart.MoveTo(series, s.timeMs, s.value);
        started = true;
      } else if (s.timeMs <= x.max) {
        chart.LineTo(series, s.timeMs, s.value);
      }
    }
  };
  for (const StepRun& run : m_controller.Runs().Runs()) draw(m_seriesBase + run.colourIndex, run.samples);
  if (m_controller.Active()) {
    // The repetitions merged so far and the current repetition's samples are both drawn in the
    // live colour.
    draw(LiveSeries(), m_controller.MergedSoFar());
    draw(LiveSeries(), m_controller.LiveSamples());
  }
  chart.Refresh();
}

QByteArray StepPanel::Csv() const { return StepRunCsv::Format(m_controller.Runs()); }

QImage StepPanel::WithLegend(const QImage& chart) const {
  // The overlay means nothing without its legend: the figures and a line
  // per run go under the chart, laid out for the image's width whatever
  // room the page gives the labels.
  QTextDocument text;
  text.setDefaultFont(m_controls->legend->font());
  text.setHtml(QStringLiteral("<b>%1</b><br>%2").arg(m_controls->figures->text().toHtmlEscaped(),
                                                      m_controls->legend->text()));
  // The 16 px allows an 8 px margin on each side, matching the translate below.
  text.setTextWidth(chart.deviceIndependentSize().width() - 16);
  const qreal ratio = chart.devicePixelRatio();
  const QSizeF chartSize = chart.deviceIndependentSize();
  // The image is sized in device pixels through the ratio, so the chart copies pixel for pixel.
  // With the ratio set on it, painting then works in the same logical units as the chart. The 8 px
  // leave 4 above the text and 4 below it.
  QImage whole((QSizeF(chartSize.width(), chartSize.height() + text.size().height() + 8) * ratio).toSize(),
               QImage::Format_RGB32);
  whole.setDevicePixelRatio(ratio);
  whole.fill(Qt::white);
  QPainter painter(&whole);
  painter.drawImage(QPointF(0, 0), chart);
  painter.translate(8, chartSize.height() + 4);
  text.drawContents(&painter);
  painter.end();
  return whole;
}

}  // namespace zembra
