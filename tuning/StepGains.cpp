/*
 * Builds the record of gains a step ran with from whatever the `shown` callback reports, and tells
 * whether any of those values was an edit not yet written.
 */
#include "tuning/StepGains.h"

namespace zembra {

bool StepGains::AnyUnwritten() const {
  // A missing feed-forward never counts as unwritten.
  return proportional.unwritten || integral.unwritten || derivative.unwritten || acceleration.unwritten ||
         (feedForward && feedForward->unwritten);
}

drive::Loop LoopOf(StepKind kind) {
  return kind == StepKind::SpeedStep ? drive::Loop::Speed : drive::Loop::Position;
}

StepGains ReadStepGains(StepKind kind, const std::function<ShownGain(drive::Field)>& shown) {
  const drive::LoopGainFields fields = drive::GainFieldsOf(LoopOf(kind));
  StepGains gains{shown(fields.proportional), shown(fields.integral), shown(fields.derivative),
                  shown(drive::Field::Acceleration), std::nullopt};
  // The feed-forward is read only when the loop's fields name one; otherwise it stays empty.
  if (fields.feedForward) gains.feedForward = shown(*fields.feedForward);
  return gains;
}

}  // namespace zembra
