#pragma once
// The step test's link for a host without the monitoring page (the
// command-line tool): it holds a MonitorLink of its own for the run and
// lets the link chain the run's polls, each the moment the previous is
// answered (the link pairs every answer with its command), and hands each
// poll's answer to a sink with its poll's send stamp; a step or return
// command's answer ("OK") is not a sample.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "link/MonitorLink.h"
#include "link/TransactionEngine.h"
#include "tuning/StepController.h"
#include "tuning/StepLink.h"

namespace zembra::tuning {

class LinkStepSession : public StepLink {
 public:
  using SampleSink = std::function<void(const StepSample&)>;

  LinkStepSession(TransactionEngine& engine, SampleSink sink);
  ~LinkStepSession() override;
  LinkStepSession(const LinkStepSession&) = delete;
  LinkStepSession& operator=(const LinkStepSession&) = delete;

  SendResult HoldForStep(StepKind kind) override;
  void ReleaseFromStep() override;
  SendResult SendStepCommand(const std::string& command, LinkInstant* sentAt) override;
  std::chrono::microseconds WireTime(std::size_t bytes) const override;
  void PausePolls() override;
  bool LineQuiet() const override;
  void ResumePollsAt(LinkInstant at) override;

 private:
  void OnReply(const LinkReply& reply);

  TransactionEngine& m_engine;
  MonitorLink m_link;
  SampleSink m_sink;
  std::string m_poll;
  bool m_held = false;
};

}  // namespace zembra::tuning
