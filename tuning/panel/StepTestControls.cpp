/*
 * Builds the step test's group of kind buttons, number entries, "开始"/"清除" buttons and hidden
 * labels, then moves settings between those widgets and a StepTestSetup and shows what it is
 * given. Build must run first, because every other method dereferences the widget pointers it
 * fills. Read and Parse take the kind from the second radio button and four numbers from the
 * entries. Read changes the caller's setup only when all four parse, while Parse returns nothing
 * instead. The Show methods only set text, accessible names, visibility and enabled state.
 */
#include "tuning/panel/StepTestControls.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ControlTags.h"
#include "platform/NumberEntry.h"

namespace zembra {
namespace {

// A tagged, right-aligned entry at most 64 px wide. Build later captions each entry with its
// accessible name.
QLineEdit* NumberEdit(int id, const QString& name, QWidget* parent) {
  auto* edit = Tag(new QLineEdit(parent), id, name);
  edit->setAlignment(Qt::AlignRight);
  edit->setMaximumWidth(64);
  return edit;
}

}  // namespace

QGroupBox* StepTestControls::Build(QWidget* page) {
  auto* box = new QGroupBox(QStringLiteral("阶跃测试"), page);
  box->setAccessibleName(box->title());
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(8, 2, 8, 4);
  column->setSpacing(2);

  // Two short rows, so the chart keeps its height and the page its width.
  auto* row = new QHBoxLayout;
  // The group makes the two kinds exclusive. Neither is checked until Show runs, and in that state
  // Read and Parse yield SpeedStep.
  auto* kinds = new QButtonGroup(box);
  kind[0] = Tag(new QRadioButton(QStringLiteral("速度阶跃"), box), IDC_STEP_SPEED, QStringLiteral("速度阶跃"));
  kind[1] = Tag(new QRadioButton(QStringLiteral("相对位移"), box), IDC_STEP_MOVE, QStringLiteral("相对位移"));
  // The order kind[0], kind[1] must match StepKind's values. Show indexes this array by the cast
  // kind, while Read maps a checked kind[1] to RelativeMove.
  for (QRadioButton* k : kind) {
    kinds->addButton(k);
    row->addWidget(k);
  }
  row->addSpacing(12);
  start = Tag(new QPushButton(QStringLiteral("开始"), box), IDC_STEP_START, QStringLiteral("开始"));
  start->setToolTip(kRampHint);
  clear = Tag(new QPushButton(QStringLiteral("清除"), box), IDC_STEP_CLEAR, QStringLiteral("清除"));
  clear->setToolTip(QStringLiteral("清除保留的阶跃测试曲线"));
  row->addWidget(start);
  row->addWidget(clear);
  row->addStretch(1);
  column->addLayout(row);

  auto* settings = new QHBoxLayout;
  size = NumberEdit(IDC_STEP_SIZE, QStringLiteral("阶跃幅值"), box);
  recordMs = NumberEdit(IDC_STEP_RECORD, QStringLiteral("记录时长(ms)"), box);
  preShare = NumberEdit(IDC_STEP_PRE_SHARE, QStringLiteral("阶跃前比例(%)"), box);
  repetitions = NumberEdit(IDC_STEP_REPEAT, QStringLiteral("重复次数"), box);
  // Narrower than the 64 px NumberEdit gives, since a repeat count is short.
  repetitions->setMaximumWidth(40);
  repetitions->setToolTip(kRepeatHint);
  // Each entry is preceded by its caption and followed by a 6 px gap, in the order Edits returns
  // them.
  for (QLineEdit* edit : {size, recordMs, preShare, repetitions}) {
    settings->addWidget(Caption(edit->accessibleName(), edit, box));
    settings->addWidget(edit);
    settings->addSpacing(6);
  }
  settings->addStretch(1);
  column->addLayout(settings);

  // Stays hidden until ShowProgress gets non-empty text.
  progress = Tag(new QLabel(box), IDC_STEP_PROGRESS, QStringLiteral("阶跃测试进度"));
  progress->hide();
  column->addWidget(progress);

  // Hidden until ShowTrouble is given a reason.
  trouble = Tag(new QLabel(box), IDC_STEP_TROUBLE, QStringLiteral("阶跃测试"));
  trouble->setWordWrap(true);
  trouble->setStyleSheet(QStringLiteral("color: #c01010;"));
  trouble->hide();
  column->addWidget(trouble);

  // The newest run's figures and the legend, once a run is kept.
  figures = Tag(new QLabel(box), IDC_STEP_FIGURES, QStringLiteral("阶跃测试结果"));
  // Plain text, so run labels are shown literally. The legend below is rich text, because its
  // coloured spans need markup, and it escapes each label itself.
  figures->setTextFormat(Qt::PlainText);
  figures->setStyleSheet(QStringLiteral("font-weight: bold;"));
  figures->setWordWrap(true);
  figures->hide();
  legend = Tag(new QLabel(box), IDC_STEP_LEGEND, QStringLiteral("阶跃测试记录"));
  legend->setTextFormat(Qt::RichText);
  legend->setWordWrap(true);
  legend->hide();
  column->addWidget(figures);
  column->addWidget(legend);
  return box;
}

// Works on a copy, so a failing entry leaves `setup` untouched. The `||` chain stops at the first
// entry that does not read, and the partly filled copy is discarded.
bool StepTestControls::Read(StepTestSetup& setup) const {
  StepTestSetup read = setup;
  read.kind = kind[1]->isChecked() ? StepKind::RelativeMove : StepKind::SpeedStep;
  if (!NumberEntry::ReadInt(size, read.size) || !NumberEntry::ReadUnsigned(recordMs, read.recordMs) ||
      !NumberEntry::ReadUnsigned(preShare, read.preSharePercent) ||
      !NumberEntry::ReadUnsigned(repetitions, read.repetitions))
    return false;
  setup = read;
  return true;
}

// Parses all four entries before deciding, then fills the copy only when every one is a number.
std::optional<StepTestSetup> StepTestControls::Parse(const StepTestSetup& from) const {
  StepTestSetup read = from;
  read.kind = kind[1]->isChecked() ? StepKind::RelativeMove : StepKind::SpeedStep;
  const std::optional<std::int32_t> sizeValue = NumberEntry::ParseInt(size);
  const std::optional<std::uint32_t> record = NumberEntry::ParseUnsigned(recordMs);
  const std::optional<std::uint32_t> share = NumberEntry::ParseUnsigned(preShare);
  const std::optional<std::uint32_t> repeat = NumberEntry::ParseUnsigned(repetitions);
  if (!sizeValue || !record || !share || !repeat) return std::nullopt;
  read.size = *sizeValue;
  read.recordMs = *record;
  read.preSharePercent = *share;
  read.repetitions = *repeat;
  return read;
}

std::vector<QLineEdit*> StepTestControls::Edits() const { return {size, recordMs, preShare, repetitions}; }

void StepTestControls::Show(const StepTestSetup& setup) {
  // Indexing by the cast kind checks the matching button, and the button group unchecks the other.
  kind[static_cast<int>(setup.kind)]->setChecked(true);
  size->setText(QString::number(setup.size));
  recordMs->setText(QString::number(setup.recordMs));
  preShare->setText(QString::number(setup.preSharePercent));
  repetitions->setText(QString::number(setup.repetitions));
}

void StepTestControls::ShowRunning(bool running) {
  const QString caption = running ? QStringLiteral("中止") : QStringLiteral("开始");
  start->setText(caption);
  start->setAccessibleName(caption);
  // Everything but `start` is locked, because `start` now reads "中止" and must stay usable to end
  // the run.
  for (QWidget* w : std::initializer_list<QWidget*>{kind[0], kind[1], size, recordMs, preShare, repetitions, clear})
    w->setEnabled(!running);
}

void StepTestControls::ShowTrouble(const QString& text) {
  trouble->setText(text);
  // A screen reader reads the name, so the name carries the words too.
  trouble->setAccessibleName(text.isEmpty() ? QStringLiteral("阶跃测试") : QStringLiteral("阶跃测试：") + text);
  trouble->setVisible(!text.isEmpty());
}

void StepTestControls::ShowProgress(const QString& text) {
  progress->setText(text);
  progress->setAccessibleName(text.isEmpty() ? QStringLiteral("阶跃测试进度") : QStringLiteral("阶跃测试进度：") + text);
  progress->setVisible(!text.isEmpty());
}

void StepTestControls::ShowRuns(const StepRunHistory& history) {
  // An empty history hides both labels and returns before `Runs().back()`, which needs at least
  // one run.
  figures->setVisible(!history.Empty());
  legend->setVisible(!history.Empty());
  if (history.Empty()) return;
  const StepRun& newest = history.Runs().back();
  const QString shown =
      QStringLiteral("#%1  ").arg(newest.number) + StepRunHistory::FigureLines(newest).join(QStringLiteral("   "));
  figures->setText(shown);
  figures->setAccessibleName(QStringLiteral("阶跃测试结果：") + shown);
  QStringList lines;
  QStringList plain;
  bool speedStep = false;
  // Walks the runs backwards, so the newest is listed first: with runs #1, #2 and #3 kept, the
  // legend reads #3, #2, #1.
  for (auto run = history.Runs().rbegin(); run != history.Runs().rend(); ++run) {
    const QString label = StepRunHistory::Label(*run);
    lines << QStringLiteral("<span style=\"color:%1\">━━</span> %2")
                 .arg(StepRunHistory::Colour(run->colourIndex).name(), label.toHtmlEscaped());
    plain << label;
    speedStep = speedStep || run->kind == StepKind::SpeedStep;
  }
  // The ramp hint is added once, and only when at least one kept run is a speed step.
  if (speedStep) lines << QStringLiteral("<span style=\"color:#707070\">%1</span>").arg(kRampHint.toHtmlEscaped());
  legend->setText(lines.join(QStringLiteral("<br>")));
  // The screen-reader name uses the unescaped labels, without the colour marks.
  legend->setAccessibleName(QStringLiteral("阶跃测试记录：") + plain.join(QStringLiteral("；")));
}

}  // namespace zembra
