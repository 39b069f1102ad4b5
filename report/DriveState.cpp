#include "report/DriveState.h"

#include "report/ParameterRows.h"

namespace zembra::report {

ReportDriveState DriveStateOf(const StatusPanelModel& panel, const drive::HeldValues& shown) {
  const StatusPanelView& view = panel.View();
  ReportDriveState state;
  state.model = view.model;
  state.firmware = view.version;
  state.node = ParameterRows::NodeText(shown);
  // Before the drive sent a status word the strip shows its placeholders
  // ("模式", "信号源"); a report says nothing rather than print those.
  state.statusKnown = panel.StatusReceived();
  if (state.statusKnown) {
    state.mode = view.mode;
    state.signal = view.signal;
    state.direction = view.direction;
    state.motion = view.motion;
    state.enable = view.enableText;
  }
  // The EEPROM box follows the status word on the one special drive and
  // the alarm word's reserved position on all others.
  if (panel.SpecialDrive() ? panel.StatusReceived() : panel.AlarmsReceived()) state.eeprom = view.eeprom;
  state.alarmsKnown = panel.AlarmsReceived();
  state.alarms = panel.ActiveAlarms();
  bool ok = false;
  const int degrees = view.temperature.toInt(&ok);
  if (ok) state.temperature = degrees;
  return state;
}

}  // namespace zembra::report
