// Report files from anywhere, for verify --report: any bytes are refused
// with a reason, or taken as a report whose every value is a scheme's own
// text and whose fingerprint is that of the values it reads as.
#include <QByteArray>

#include "report/Fingerprint.h"
#include "report/ReportJson.h"
#include "tests/fuzz/FuzzTarget.h"

using namespace zembra::report;

ZEMBRA_FUZZ_TARGET(report_json) {
  const ReportReading reading = ReportJson::Read(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (!reading.report) {
    FUZZ_CHECK(!reading.problem.isEmpty());
    return;
  }
  FUZZ_CHECK(!reading.altered);
  FUZZ_CHECK(reading.report->fingerprint == Fingerprint::Of(reading.report->values));
  const std::vector<KeyValue> canonical = Fingerprint::Entries(reading.report->values);
  FUZZ_CHECK(canonical.size() == reading.report->entries.size());
  for (std::size_t i = 0; i < canonical.size(); ++i) {
    FUZZ_CHECK(canonical[i].key == reading.report->entries[i].key);
    FUZZ_CHECK(canonical[i].value == reading.report->entries[i].value);
  }
}
