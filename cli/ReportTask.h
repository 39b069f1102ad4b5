#pragma once
// report: the page's bulk read (as read does), then the status strip's
// three questions ("GSI", "GEI", "GT") so the report shows the drive's
// state as the strip would. A status question that goes unanswered leaves
// that part unreported; it never fails the run.
#include <functional>
#include <memory>

#include "cli/PortReport.h"
#include "cli/PortTask.h"
#include "cli/ReadTask.h"
#include "link/LinkRequester.h"

namespace zembra::cli {

class ReportTask : public PortTask {
 public:
  ReportTask(TransactionEngine& engine, drive::ParameterSet start, PortReport& report, std::function<void()> onProgress);

  void Start(Done done) override;
  void Interrupt() override;
  void Abort(const QString& reason) override;
  QString Progress() const override;

  // The status strip's questions, in the order its poll asks them.
  static constexpr const char* kStatusQueries[] = {"GSI\r", "GEI\r", "GT\r"};

 private:
  void AskStatus();
  void OnStatusReply(const LinkReply& reply);
  void Finish();

  ReadTask m_read;
  LinkRequester m_requester;
  PortReport& m_report;
  std::function<void()> m_onProgress;
  Done m_done;
  std::size_t m_next = 0;
  bool m_reading = true;
  bool m_stopped = false;
};

}  // namespace zembra::cli
