#pragma once
// The step test's link for a host without the monitoring page (the
// command-line tool): it holds a MonitorLink of its own for the run, polls
// the run's quantity one poll at a time, each the moment the previous is
// answered, and hands every answer to a sink with its poll's send stamp.
// The drive answers in the order it was asked, so the oldest command still
// unanswered owns the next reply; a step or return command's answer ("OK")
// is not a sample.
#include <chrono>
#include <deque>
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
  struct Asked {
    bool poll = false;
    LinkInstant sentAt{};
  };

  void Poll();
  void OnReply(const LinkReply& reply);

  TransactionEngine& m_engine;
  MonitorLink m_link;
  SampleSink m_sink;
  std::string m_poll;
  bool m_held = false;
  bool m_paused = false;
  bool m_pollInFlight = false;
  std::deque<Asked> m_asked;  // sent and not yet answered, oldest first
};

}  // namespace zembra::tuning
