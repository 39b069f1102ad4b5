#pragma once
// Everything a commissioning report says, as plain values: who made it
// when and over which port, the drive and its state, the parameters with
// their states (and a reference scheme's values beside them), the last
// write, the step tests kept, and the parameters' fingerprint. The PDF and
// the JSON are both written from one of these, so they never disagree.
// The parameter page and zembra-cli fill it; neither writer knows where a
// value came from.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "drive/ParameterField.h"

namespace zembra::report {

struct ReportHeader {
  QString title = QStringLiteral("调试报告");
  QDateTime created;      // local time with its offset
  QString programVersion;  // "1.0.0"
  QString port;            // the device path ("/dev/ttyUSB0"), empty when none is open
  int baud = 0;            // 0 when unknown
};

// The drive as the status strip shows it at report time.
struct ReportDriveState {
  QString model;     // "未知" when unknown, as the strip shows it
  QString firmware;
  QString node;      // "软件节点 1", "硬件节点"
  bool statusKnown = false;  // the drive sent a status word
  QString mode;
  QString signal;
  QString direction;
  QString motion;
  QString eeprom;
  QString enable;    // "受控" or "脱离"
  bool alarmsKnown = false;  // the drive sent an alarm word
  QStringList alarms;        // active ones, in indicator order
  std::optional<int> temperature;  // ℃, when the drive reported one
};

// Where a parameter's value came from.
enum class ParameterSource {
  Read,       // read from the drive, unchanged since
  NotRead,    // never read from this drive, or its last read went unanswered
  Unwritten,  // typed or loaded, not yet written to the drive
};

// What the page (or a read) knows about a field beyond its value.
struct ParameterFacts {
  ParameterSource source = ParameterSource::NotRead;
  bool answeredErr = false;
};

struct ReportParameter {
  drive::Field field = drive::Field::RunMode;
  // The scheme key that carries the value (UTF-8); empty for a parameter
  // no scheme holds, and for the signal source, which "运行模式" carries
  // in the run mode's row.
  std::string key;
  std::string mnemonic; // the read command ("GSP")
  std::string caption;  // as on the page
  std::string name;     // how messages name it
  std::string value;    // as the page shows it
  std::string schemeValue;  // as a scheme file holds it; empty without a key
  std::string unit;
  std::string range;    // "0 到 10000", empty when the field has none
  ParameterSource source = ParameterSource::NotRead;
  bool answeredErr = false;  // the drive answered its read with "ERR"
  bool outOfRange = false;
  // With a reference scheme, for parameters it holds.
  std::optional<std::string> referenceValue;        // as the page would show it
  std::optional<std::string> referenceSchemeValue;  // as the file holds it, in the row with the key
  bool differs = false;  // the page shows another value than the scheme's
};

struct ReportReference {
  QString file;  // the scheme's path
  int compared = 0;
  int differences = 0;
};

struct ReportVerifiedDifference {
  QString name;
  QString written;
  QString drive;
};

// "写入后校验" after the last write.
struct ReportVerification {
  enum class Outcome { Passed, Failed, NotPossible };
  Outcome outcome = Outcome::NotPossible;
  int checked = 0;
  int verified = 0;
  std::vector<ReportVerifiedDifference> differences;
  QStringList unread;
  QString note;  // why it could not run ("波特率已更改，未校验")
};

struct ReportLastWrite {
  QDateTime finished;
  int parameters = 0;     // parameters the drive took (sent, not answered "ERR")
  int commandsSent = 0;
  int commandsTotal = 0;
  QStringList notSent;    // parameters whose command did not leave
  QStringList refused;    // the drive answered "ERR"
  bool baudChanged = false;
  bool whole = false;     // every command left and nothing stopped the write
  std::optional<ReportVerification> verification;  // when "写入后校验" was on
  std::optional<QDateTime> storedInEeprom;  // the EEPROM save after it, when one succeeded
};

struct ReportGain {
  QString name;  // "Kp", "加速度"
  double value = 0;
  bool unwritten = false;  // typed on the page, not yet written when the run ran
};

struct ReportFigure {
  QString name;  // "上升时间"
  QString text;  // "12.3 ms", or why there is no number ("未稳定")
  std::optional<double> value;
  QString unit;
};

struct ReportPoint {
  double timeMs = 0;
  double value = 0;
};

// A step test (or a later tuning trial) as the report shows it. Runs of
// the same kind share one plot.
struct ReportRun {
  int number = 0;
  QString kind;    // "速度阶跃"
  QString unit;    // of the values: "RPM"
  double amplitude = 0;
  QColor colour;
  QString label;   // the legend's line
  std::vector<ReportPoint> curve;  // time from the step
  std::vector<ReportGain> gains;
  std::vector<ReportFigure> figures;
  // A run repeated to sample finer than the line allows: how often, the
  // median gap between the merged samples, and one repetition's poll period.
  int repetitions = 1;
  std::optional<double> effectivePeriodMs;
  std::optional<double> pollPeriodMs;
};

struct ReportContent {
  ReportHeader header;
  ReportDriveState drive;
  std::vector<ReportParameter> parameters;  // in the page's order
  std::optional<ReportReference> reference;
  std::optional<ReportLastWrite> lastWrite;
  std::vector<ReportRun> runs;
  std::string fingerprint;  // SHA-256, lower-case hex
};

}  // namespace zembra::report
