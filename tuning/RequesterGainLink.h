#pragma once
// The tuner's gain link over a drive link of the program's own: reads go
// through the parameter page's read sequence (each field by the read step
// the parameter table names for it), writes through the typed request,
// which owns the reply time-out and the release of the link.
#include <memory>

#include "drive/ParameterReadSequence.h"
#include "link/LinkRequester.h"
#include "link/TransactionEngine.h"
#include "platform/WindowRuntime.h"
#include "tuning/GainLink.h"

namespace zembra::tuning {

class RequesterGainLink : public GainLink, public MessageWindow {
 public:
  // How long a write refused while the link is busy elsewhere (a status
  // poll) is tried again.
  static constexpr std::chrono::milliseconds kPatience{1000};

  explicit RequesterGainLink(TransactionEngine& engine);
  ~RequesterGainLink() override;

  [[nodiscard]] bool Read(std::vector<drive::Field> fields, ReadDone done) override;
  [[nodiscard]] bool Write(drive::DriveCommand command, WriteDone done) override;
  void Cancel() override;

  void OnTimer(std::uint32_t timerId) override;

 private:
  enum Timer : std::uint32_t { kTimerPause = 1 };

  bool Busy() const;
  void OnAnswer(const LinkReply& reply);
  void OnRead(const drive::ReadSummary& summary);

  TransactionEngine& m_engine;
  LinkRequester m_requester;
  drive::ParameterReadSequence m_read;
  std::vector<drive::Field> m_fields;
  ReadReport m_readReport;
  ReadDone m_readDone;
  drive::DriveCommand m_command;
  WriteReport m_writeReport;
  WriteDone m_writeDone;
  bool m_pausing = false;
};

}  // namespace zembra::tuning
