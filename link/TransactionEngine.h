#pragma once
// One drive link, one answer at a time: the port, the receive thread that
// frames the replies and posts each to the window that waits for it, and
// the link state. Every command the program sends goes through here, by
// way of the typed request (LinkRequester) or the monitoring page's hold of
// the link (MonitorLink); nothing else sets a wait or a reply time-out.
#include <poll.h>

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "link/CommandVocabulary.h"
#include "link/FrameScanner.h"
#include "link/LinkClock.h"
#include "link/LinkState.h"
#include "link/MSComm.h"
#include "link/MonitorEvents.h"
#include "link/MonitorExchanges.h"
#include "link/SendResult.h"
#include "platform/WindowRuntime.h"

namespace zembra {

class TransactionEngine {
 public:
  static constexpr std::uint32_t kReplyTimeoutMs = 450;
  static constexpr std::uint32_t kBlockReplyTimeoutMs = 3600;
  // Chained polls wait while this many answers lie untaken by the holder's
  // window, and go on when it takes them: the line's pace while the window
  // keeps up (a window that takes each answer within three exchanges, some
  // 17 ms at 19200 baud, never holds a poll back), the window's pace where
  // the drive answers faster than any line (a virtual drive without wire
  // timing), so a flood of answers cannot starve the window of its time.
  static constexpr std::size_t kMaxAnswersUntaken = 4;

  explicit TransactionEngine(LinkState& state);
  ~TransactionEngine();
  TransactionEngine(const TransactionEngine&) = delete;
  TransactionEngine& operator=(const TransactionEngine&) = delete;

  const LinkState& State() const { return m_state; }
  // The drive has been identified (or, in debug mode, counts as such).
  void SetConnected(bool connected) { m_state.connected.store(connected); }
  const CommandCodeMap& Codes() const { return m_codes; }
  CMSComm& Port() { return m_port; }

  // Where link traffic is shown, and who hears of a vanished port or a
  // failed receive wait (the main frame). 0 = nobody.
  void SetConsoleWindow(HWND console) { m_console.store(console); }
  void SetOwnerWindow(HWND owner) { m_owner.store(owner); }
  // Progress texts (the status bar's third pane).
  void SetStatusText(std::function<void(const QString&)> sink) { m_statusText = std::move(sink); }

  // Opens the port; on failure shows why (caption "伺服运控系统", error
  // icon) and returns false. A port whose driver refuses low latency is
  // used as it is, and the console says so once for that device.
  bool OpenPort(const QString& devicePath, const std::string& settings);
  // Opens the device of the last OpenPort again with its settings, without
  // telling the user when it fails (a reconnect tries again by itself).
  bool ReopenPort();
  // Closes the port; the receive thread stops waiting on it.
  void ClosePort();
  QString LastDevicePath() const;
  // The baud of the last OpenPort; 0 when none is known.
  int Baud() const;
  // How long `bytes` take on the line at the baud of the last OpenPort
  // (start, eight data bits, stop: ten bits a byte); zero when no baud is
  // known.
  std::chrono::microseconds WireTime(std::size_t bytes) const;

  // How the receive thread waits; tests put a failing one in its place.
  // Set before StartReceiveThread.
  using PollFunction = int (*)(::pollfd* fds, ::nfds_t count, int timeoutMs);
  void SetPollFunction(PollFunction poll) { m_poll = poll; }

  bool StartReceiveThread();
  // Clears the run flag, sets the stop flag, wakes the thread and joins it.
  void StopReceiveThread();
  bool ReceiveThreadRunning() const { return m_thread.joinable(); }

  // At shutdown: while the monitoring page holds the link, the drive is
  // told to stop all three sampling streams. Sent when nothing monitors;
  // otherwise the first stop the link did not send.
  [[nodiscard]] SendResult StopStreamsWhileMonitoring();

 private:
  // The raw sends and the wait they set. Windows reach them only through
  // the typed request (LinkRequester) or the monitoring page's hold of the
  // link (MonitorLink), which own the reply time-out and the release.
  friend class LinkRequester;
  friend class MonitorLink;
  friend class EngineProbe;  // the link's own tests of this layer

  // Every send that goes out sets `sentAt` (when given) to the moment the
  // port took its bytes, before any echo; it is left alone otherwise.
  //
  // The general transaction: refused while monitoring or while a reply is
  // awaited; upper-cases the text and records its code; starts the reply
  // time-out on `wait` (450 ms, 3600 ms for GESA). Callable from any thread.
  // When the port cannot take the bytes the wait is given up at once.
  [[nodiscard]] SendResult SendCommand(std::string text, HWND wait, bool echo, LinkInstant* sentAt = nullptr);
  // Writes the text unchanged without waiting; refused while monitoring,
  // unless sent by the monitoring holder or the window that awaits replies.
  [[nodiscard]] SendResult SendRaw(std::string text, HWND wait, bool echo, LinkInstant* sentAt = nullptr);
  // The monitoring page's periodic read: never refused, no time-out.
  [[nodiscard]] SendResult SendMonitorQuery(std::string text, HWND wait, bool echo, LinkInstant* sentAt = nullptr);
  // Sampling-stream commands; Busy when another window owns the stream.
  [[nodiscard]] SendResult SendStreamCommand(std::string text, HWND hwnd, bool owner);

  // Takes the link for monitoring by `holder`: Monitoring when it is held
  // already, Busy while a window awaits a reply. `pollText` is the polled
  // user command, passed without refusal like the fixed polls.
  [[nodiscard]] SendResult BeginMonitoring(HWND holder, std::string pollText);
  // The holder's other commands (motion, a step), written unchanged and
  // at once. The caller holds the link.
  [[nodiscard]] SendResult HolderSend(const std::string& text, LinkInstant* sentAt);
  // Fast sampling for the holder: `pollText` now (unless a poll is owed,
  // whose answer it then follows; an owed command does not hold it) and
  // again after every answer, sent by the receive thread the moment the
  // reply is complete.
  [[nodiscard]] SendResult ChainPolls(std::string pollText, LinkInstant* sentAt);
  // No poll follows the answers any more; what is owed still is answered.
  void UnchainPolls();
  // The holder took its events: a chain stalled on them goes on.
  void ResumeChain();
  // Not chaining, and nothing of the holder's owed that may still be
  // answered.
  bool HolderLineQuiet();
  // Where the holder's window takes its answers and the link's own sends.
  std::shared_ptr<MonitorEventQueue> MonitorEvents() const { return m_monitorEvents; }
  // Gives the link back if `holder` holds it. Needs only the link state,
  // which outlives the engine: a page may go after the engine has gone.
  static void EndMonitoring(LinkState& state, HWND holder);
  // Ends the wait only if `hwnd` is still the waiting window, so a late
  // time-out never releases a wait that another window has since started.
  void ReleaseWaitOf(HWND hwnd);

  // What the receive thread carries from one wait to the next.
  struct ReceiveLoop {
    std::string bytes;
    int lostFd = -1;  // a descriptor that hung up is not waited on again
    bool waitFailing = false;
  };
  void ReceiveThreadProc();
  // One wait and what it brought; false when the thread is to end.
  bool ReceiveOnce(ReceiveLoop& loop);
  // The descriptors to wait on: the wake-up, and the port unless it hung
  // up; how many.
  int WaitSet(pollfd (&fds)[2], int portFd, int lostFd) const;
  // Takes the wake-up; after an open or a close the port is waited on again.
  void DrainWake(ReceiveLoop& loop);
  // A wait that brought nothing to read (`result` of poll() <= 0): an
  // overdue chained poll is asked again, a failed wait handled. True then.
  bool NothingToRead(int result, int portFd, ReceiveLoop& loop);
  // The receive thread's wait failed with `error`.
  void WaitFailed(int error, int portFd, int& lostFd, bool& waitFailing);
  // Reads what the port has and delivers its frames; false when the port
  // is lost (said to the console and the owner).
  bool ReadPort(short revents, LinkInstant woke, std::string& bytes);
  // `arrived`: when the read that completed the frame woke the thread.
  void Deliver(const ScannedFrame& frame, LinkInstant arrived);
  void DeliverText(const std::string& text, LinkInstant arrived);
  // Receive thread: pairs a reply with the holder's command, tells the
  // holder (if it awaits replies) and sends what follows.
  void AnswerHolder(const Payload& reply, LinkInstant arrived, HWND holder, bool awaited);
  void PostConsoleReply(const Payload& reply);
  // The chain's next write, as `take` (run under the exchanges' lock)
  // gives it, sent and told to the holder and the console.
  template <class Take>
  void WriteNextInChain(Take take);
  // Receive thread: a chained poll's answer is overdue; ask again.
  void ChainOverdue();
  // How long the receive thread may wait before a chained poll is overdue.
  int ChainWaitMs();
  // The poll's command code when `text` is one of the holder's polls.
  std::optional<CommandCode> PollCodeOf(std::string& text);
  // Under m_exchangeMutex: writes the holder's command and records it.
  bool WriteExchange(const ExchangeWrite& write, LinkInstant* sentAt);
  // Under m_exchangeMutex: what the link sends by itself for `holder`.
  bool WriteChained(const ExchangeWrite& write, HWND holder);
  bool Write(const std::string& text, LinkInstant* sentAt);
  // Shows a command that was (or was not) written; returns `written`.
  bool Echoed(const std::string& text, bool echo, bool written);
  bool WriteAndEcho(const std::string& text, bool echo, LinkInstant* sentAt = nullptr);
  void Echo(const std::string& text);
  void Notice(const QString& text);
  // Once per device: the driver did not take the low-latency request.
  void NoticeLatency(const QString& devicePath);
  void WakeReceiveThread();
  // A write of the holder's gave chained polls a new deadline.
  void WakeForDeadline();

  LinkState& m_state;
  CommandCodeMap m_codes;
  CMSComm m_port;
  FrameScanner m_scanner;  // receive thread only
  std::atomic<HWND> m_console{0};
  std::atomic<HWND> m_owner{0};
  std::function<void(const QString&)> m_statusText;

  mutable std::mutex m_openMutex;
  QString m_lastPath;
  std::string m_lastSettings;
  QStringList m_latencyTold;  // devices whose refused low latency the console was told of

  std::mutex m_monitorTextMutex;
  std::string m_monitorCommandText;

  // A holder's command is written and recorded in one step, so a reply
  // cannot be paired between the two, nor a chained poll slip in.
  std::mutex m_exchangeMutex;
  MonitorExchanges m_exchanges;
  std::shared_ptr<MonitorEventQueue> m_monitorEvents = std::make_shared<MonitorEventQueue>();

  PollFunction m_poll = nullptr;  // null: the system's poll()
  std::thread m_thread;
  std::atomic<bool> m_rxRun{true};
  std::atomic<bool> m_stopRx{false};
  // The port was opened or closed: a descriptor given up as hung up may be
  // a new one. Other wake-ups (a new deadline for chained polls) keep it.
  std::atomic<bool> m_portChanged{false};
  int m_wakeFd = -1;
};

}  // namespace zembra
