/*
 * Builds the "自动整定" group: loop buttons, an aim list, "开始整定", a progress line, a result line, and
 * "应用"/"放弃" on their own row below the result. Build leaves the speed loop chosen with its aims
 * listed and the answer buttons disabled. It then refills the aims whenever the loop changes. Loop
 * and Aim read the choices back, and the Show methods only set text, visibility and enabled state.
 */
#include "tuning/panel/TuningControls.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ControlTags.h"
#include "tuning/AutoTuner.h"

namespace zembra {

QGroupBox* TuningControls::Build(QWidget* page) {
  auto* box = new QGroupBox(QStringLiteral("自动整定"), page);
  box->setAccessibleName(box->title());
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(8, 2, 8, 4);
  column->setSpacing(2);

  auto* row = new QHBoxLayout;
  auto* loops = new QButtonGroup(box);
  loop[0] = Tag(new QRadioButton(QStringLiteral("速度环"), box), IDC_TUNE_SPEED, QStringLiteral("速度环"));
  loop[1] = Tag(new QRadioButton(QStringLiteral("位置环"), box), IDC_TUNE_POSITION, QStringLiteral("位置环"));
  for (QRadioButton* l : loop) {
    loops->addButton(l);
    row->addWidget(l);
  }
  // Checked so that Loop() agrees with the speed aims filled in at the end of Build.
  loop[0]->setChecked(true);
  aim = Tag(new QComboBox(box), IDC_TUNE_AIM, QStringLiteral("超调量上限"));
  aim->setToolTip(QStringLiteral("接受的最大超调量；在此之下调节时间最短"));
  row->addSpacing(6);
  row->addWidget(Caption(aim->accessibleName(), aim, box));
  row->addWidget(aim);
  row->addSpacing(6);
  start = Tag(new QPushButton(QStringLiteral("开始整定"), box), IDC_TUNE_START, QStringLiteral("开始整定"));
  start->setToolTip(QStringLiteral("按阶跃测试的设置逐次试验两项增益；结束时驱动器恢复原增益"));
  apply = Tag(new QPushButton(QStringLiteral("应用"), box), IDC_TUNE_APPLY, QStringLiteral("应用"));
  apply->setToolTip(QStringLiteral("把最佳增益写入驱动器（不保存至EEPROM）并读回校验"));
  discard = Tag(new QPushButton(QStringLiteral("放弃"), box), IDC_TUNE_DISCARD, QStringLiteral("放弃"));
  discard->setToolTip(QStringLiteral("驱动器保留整定前的增益"));
  row->addWidget(start);
  row->addStretch(1);
  column->addLayout(row);
  // The answer to a result on a row of its own, under the result.
  auto* answer = new QHBoxLayout;
  answer->addWidget(apply);
  answer->addWidget(discard);
  answer->addStretch(1);

  progress = Tag(new QLabel(box), IDC_TUNE_PROGRESS, QStringLiteral("整定进度"));
  progress->hide();
  column->addWidget(progress);
  result = Tag(new QLabel(box), IDC_TUNE_RESULT, QStringLiteral("整定结果"));
  result->setTextFormat(Qt::PlainText);
  result->setWordWrap(true);
  result->hide();
  column->addWidget(result);
  // The answer row is added after the result label, so it stands under it.
  column->addLayout(answer);

  // Matches the speed button checked above.
  ShowAims(drive::Loop::Speed);
  // Hides the empty result and disables "应用"/"放弃" until a result is offered.
  ShowResult(QString(), false);
  // Only the position button is connected. Because the group is exclusive, choosing speed unchecks
  // position and emits toggled(false), which refills the speed aims.
  QObject::connect(loop[1], &QRadioButton::toggled, box,
                   [this](bool position) { ShowAims(position ? drive::Loop::Position : drive::Loop::Speed); });
  return box;
}

drive::Loop TuningControls::Loop() const { return loop[1]->isChecked() ? drive::Loop::Position : drive::Loop::Speed; }

// The percent is stored as each item's data, not parsed from its text.
double TuningControls::Aim() const { return aim->currentData().toDouble(); }

void TuningControls::ShowAims(drive::Loop shownLoop) {
  // Cleared first, so switching loops replaces the list rather than appending to it. Index 0 is
  // then chosen, so AimChoices' first entry is the default.
  aim->clear();
  for (double percent : tuning::AutoTuner::AimChoices(shownLoop))
    aim->addItem(QStringLiteral("%1%").arg(percent, 0, 'g', 3), percent);
  aim->setCurrentIndex(0);
}

void TuningControls::ShowRunning(bool running) {
  const QString caption = running ? QStringLiteral("中止") : QStringLiteral("开始整定");
  start->setText(caption);
  start->setAccessibleName(caption);
  // `start` stays enabled to serve as "中止", and the answer buttons are left as ShowResult set
  // them.
  for (QWidget* w : std::initializer_list<QWidget*>{loop[0], loop[1], aim}) w->setEnabled(!running);
}

void TuningControls::ShowProgress(const QString& text) {
  progress->setText(text);
  progress->setAccessibleName(text.isEmpty() ? QStringLiteral("整定进度") : QStringLiteral("整定进度：") + text);
  progress->setVisible(!text.isEmpty());
}

void TuningControls::ShowResult(const QString& text, bool offer) {
  result->setText(text);
  result->setAccessibleName(text.isEmpty() ? QStringLiteral("整定结果") : QStringLiteral("整定结果：") + text);
  result->setVisible(!text.isEmpty());
  // Both answer buttons follow `offer` together.
  apply->setEnabled(offer);
  discard->setEnabled(offer);
}

}  // namespace zembra
