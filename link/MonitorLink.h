#pragma once
// The link held by the monitoring page for as long as it monitors. While it
// is held, every other window is refused; the page's polls go out at once,
// without a reply time-out and without waiting for the previous answer, so
// a poll may follow each answer as fast as the drive gives them; and the
// page's motion commands pass between the polls. With fast sampling the
// link itself sends the next poll the moment an answer is complete. Each
// reply comes back through one handler, paired with the command it answers
// (MonitorExchanges) and stamped with both ends of the exchange.
#include <functional>
#include <memory>
#include <string>

#include "link/LinkRequester.h"
#include "link/MonitorEvents.h"
#include "link/SendResult.h"
#include "link/TransactionEngine.h"
#include "platform/WindowRuntime.h"

namespace zembra {

// A poll the link sent by itself for the holder.
struct LinkSent {
  ExchangeKind kind = ExchangeKind::Poll;
  CommandCode code = kCodeUnknown;
  LinkInstant sentAt{};  // when the port took its bytes
};

class MonitorLink : public MessageWindow {
 public:
  using ReplyHandler = std::function<void(const LinkReply&)>;
  using SentHandler = std::function<void(const LinkSent&)>;

  explicit MonitorLink(TransactionEngine& engine);
  // Gives the link back if it is still held.
  ~MonitorLink() override;

  // Runs on the GUI thread for each reply to one of the holder's commands
  // while the link is held: the command's code, `answersPoll`, its
  // `sentAt` and the reply's `arrivedAt`. Nothing runs once the link is
  // given back, for replies that came before either.
  void SetReplyHandler(ReplyHandler handler) { m_onReply = std::move(handler); }
  // Runs on the GUI thread for each command the link sent by itself.
  void SetSentHandler(SentHandler handler) { m_onSent = std::move(handler); }

  // Takes the link. Refused with Monitoring while it is held already, and
  // with Busy while another window awaits a reply. `userCommand` is the
  // polled user command, "\r" included, as Poll() will be given it.
  [[nodiscard]] SendResult Take(std::string userCommand);
  // Gives the link back. Sends nothing: a running motion goes on.
  void Release();
  bool Held() const;

  // One poll ("GV\r", "GM\r", "GC\r" or the user command of Take()): never
  // refused while the link is held; only a port that cannot take the bytes
  // fails it. Without the link held it is refused (Monitoring when another
  // window holds it, else Busy): a poll must not take a wait from anyone.
  // `sentAt`, when given, is set to the moment the port took the bytes.
  [[nodiscard]] SendResult Poll(const std::string& text, LinkInstant* sentAt = nullptr);
  // Fast sampling: the poll goes out now (after the answer of a poll still
  // owed, never beside it; a motion command still owed does not hold it),
  // and after each answer the link sends it again by itself the moment the
  // reply is complete, with one poll on the line at a time; an answer
  // overdue by MonitorExchanges::kAnswerTimeout is asked for again.
  // Refused as Poll().
  [[nodiscard]] SendResult ChainPolls(const std::string& text, LinkInstant* sentAt = nullptr);
  // No poll follows the answers any more (back to polls the page sends,
  // or a pause: the line falls quiet once the poll in flight is answered).
  void UnchainPolls();
  // Polls unchained, and nothing of the holder's owed that may still be
  // answered (answered, or sent MonitorExchanges::kAnswerTimeout ago): a
  // command now has the line to itself.
  bool LineQuiet() const;
  // A motion or emergency-stop command, written as it is (no upper-casing,
  // no wait) at once: refused only while another window monitors, or when
  // the port cannot take it. `sentAt` as for Poll().
  [[nodiscard]] SendResult Send(const std::string& text, LinkInstant* sentAt = nullptr);
  // Stops awaiting replies until the next poll claims them again.
  void StopAwaiting();

  std::intptr_t OnMessage(const WindowMessage& message) override;

 private:
  SendResult Refusal() const;

  TransactionEngine& m_engine;
  LinkState& m_state;
  std::shared_ptr<MonitorEventQueue> m_events;
  ReplyHandler m_onReply;
  SentHandler m_onSent;
};

}  // namespace zembra
