#include "link/TransactionEngine.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "link/ReplyTimer.h"
#include "platform/Gbk.h"
#include "platform/Prompter.h"
#include "platform/SystemErrorText.h"
#include "platform/WindowMessages.h"

namespace zembra {
namespace {

const char* const kStreamStops[] = {"$S\r", "*S\r", "@S\r"};

bool EqualsIgnoreCase(const std::string& a, const char* b) {
  std::string upper = a;
  ToUpperAscii(upper);
  return upper == b;
}

}  // namespace

TransactionEngine::TransactionEngine(LinkState& state) : m_state(state) {
  m_state.wait.StoreWindow(0);
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TransactionEngine::~TransactionEngine() {
  StopReceiveThread();
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

bool TransactionEngine::OpenPort(const QString& devicePath, const std::string& settings) {
  {
    std::lock_guard lock(m_openMutex);
    m_lastPath = devicePath;
    m_lastSettings = settings;
  }
  bool ok = m_port.Open(devicePath, settings);
  // The receive thread may be waiting on the old descriptor.
  m_portChanged.store(true);
  WakeReceiveThread();
  if (!ok) CurrentPrompter().ShowMessage(m_port.LastError(), QString::fromUtf8(kErrorCaption), PromptIcon::Error);
  if (ok && !m_port.LowLatency()) NoticeLatency(devicePath);
  return ok;
}

bool TransactionEngine::ReopenPort() {
  QString path;
  std::string settings;
  {
    std::lock_guard lock(m_openMutex);
    path = m_lastPath;
    settings = m_lastSettings;
  }
  if (path.isEmpty()) return false;
  const bool ok = m_port.Open(path, settings);
  m_portChanged.store(true);
  WakeReceiveThread();
  if (ok) Notice(QStringLiteral("串口已重新打开：%1").arg(path));
  if (ok && !m_port.LowLatency()) NoticeLatency(path);
  return ok;
}

int TransactionEngine::Baud() const {
  std::lock_guard lock(m_openMutex);
  return CMSComm::BaudFromSettings(m_lastSettings);
}

std::chrono::microseconds TransactionEngine::WireTime(std::size_t bytes) const {
  const int baud = Baud();
  if (baud <= 0) return std::chrono::microseconds(0);
  return std::chrono::microseconds((static_cast<std::int64_t>(bytes) * 10 * 1000000 + baud - 1) / baud);
}

void TransactionEngine::ClosePort() {
  m_port.Close();
  m_portChanged.store(true);
  WakeReceiveThread();
}

QString TransactionEngine::LastDevicePath() const {
  std::lock_guard lock(m_openMutex);
  return m_lastPath;
}

bool TransactionEngine::StartReceiveThread() {
  if (m_thread.joinable() || m_wakeFd < 0) return false;
  m_rxRun.store(true);
  m_stopRx.store(false);
  try {
    m_thread = std::thread([this] { ReceiveThreadProc(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void TransactionEngine::StopReceiveThread() {
  m_rxRun.store(false);
  m_stopRx.store(true);
  WakeReceiveThread();
  if (m_thread.joinable()) m_thread.join();
}

void TransactionEngine::WakeReceiveThread() {
  if (m_wakeFd < 0) return;
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

void TransactionEngine::ReceiveThreadProc() {
  ReceiveLoop loop;
  while (m_rxRun.load())
    if (!ReceiveOnce(loop)) return;
}

int TransactionEngine::WaitSet(pollfd (&fds)[2], int portFd, int lostFd) const {
  fds[0] = {m_wakeFd, POLLIN, 0};
  if (portFd < 0 || portFd == lostFd) return 1;
  fds[1] = {portFd, POLLIN, 0};
  return 2;
}

bool TransactionEngine::ReceiveOnce(ReceiveLoop& loop) {
  pollfd fds[2];
  const int portFd = m_port.PollDescriptor();
  const int count = WaitSet(fds, portFd, loop.lostFd);
  // Chained polls ask again by themselves when an answer is overdue.
  const int waitMs = ChainWaitMs();
  const int r = m_poll ? m_poll(fds, static_cast<::nfds_t>(count), waitMs)
                       : ::poll(fds, static_cast<::nfds_t>(count), waitMs);
  if (NothingToRead(r, portFd, loop)) return true;
  // Taken before the read: the bytes were there when poll() woke.
  const LinkInstant woke = LinkNow();
  if (m_stopRx.load()) return false;
  if (fds[0].revents & POLLIN) DrainWake(loop);
  if (count < 2 || fds[1].revents == 0) return true;
  if (!ReadPort(fds[1].revents, woke, loop.bytes)) loop.lostFd = portFd;
  // Bytes that answer nothing (noise, sampling frames) must not keep an
  // overdue poll from being asked again.
  ChainOverdue();
  return true;
}

void TransactionEngine::DrainWake(ReceiveLoop& loop) {
  std::uint64_t drained;
  [[maybe_unused]] ssize_t n = ::read(m_wakeFd, &drained, sizeof drained);
  // Woken by an open or a close: the descriptor may be new.
  if (m_portChanged.exchange(false)) loop.lostFd = -1;
}

bool TransactionEngine::NothingToRead(int result, int portFd, ReceiveLoop& loop) {
  if (result > 0) {
    loop.waitFailing = false;
    return false;
  }
  const int error = errno;
  if (result == 0) ChainOverdue();
  if (result < 0 && error != EINTR) WaitFailed(error, portFd, loop.lostFd, loop.waitFailing);
  return true;
}

void TransactionEngine::WaitFailed(int error, int portFd, int& lostFd, bool& waitFailing) {
  // The wait itself failed. Ending the program would lose the user's
  // work; spinning would eat the machine. Treat the port as lost (a
  // reconnect follows) and wait a moment before the next try.
  // Said once for as long as the wait keeps failing, not every try.
  if (!waitFailing)
    Notice(QStringLiteral("等待串口数据失败：%1，按串口断开处理。").arg(QString::fromStdString(SystemErrorText(error))));
  waitFailing = true;
  if (portFd >= 0 && portFd != lostFd) {
    lostFd = portFd;
    PostMessage(m_owner.load(), WM_PORT_LOST);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

bool TransactionEngine::ReadPort(short revents, LinkInstant woke, std::string& bytes) {
  CMSComm::ReadStatus status = m_port.ReadAll(bytes);
  QString lostReason = m_port.LastError();
  // A hang-up that reads as "nothing" would wake poll() forever.
  if (status == CMSComm::ReadStatus::Nothing && (revents & (POLLHUP | POLLERR | POLLNVAL))) {
    status = CMSComm::ReadStatus::Lost;
    lostReason = QStringLiteral("串口已断开。");
  }
  switch (status) {
    case CMSComm::ReadStatus::Nothing:
      return true;
    case CMSComm::ReadStatus::Lost:
      Notice(lostReason);
      PostMessage(m_owner.load(), WM_PORT_LOST);
      return false;
    case CMSComm::ReadStatus::Data:
      for (const ScannedFrame& frame : m_scanner.Feed(bytes, m_state.connected.load())) Deliver(frame, woke);
      return true;
  }
  return true;
}

void TransactionEngine::DeliverText(const std::string& text, LinkInstant arrived) {
  // The bytes travel with the message, immutable, so a reply is never
  // read from a buffer that a later frame has overwritten.
  Payload payload = MakePayload(text);
  // One load: the window and the code it awaits belong together.
  const WaitClaim claim = m_state.wait.Load();
  const HWND holder = m_state.monitorHolder.load();
  if (holder != 0 && m_state.monitoring.load()) {
    AnswerHolder(payload, arrived, holder, claim.window == holder);
    return;
  }
  PostConsoleReply(payload);
  // A text line does not answer the parameter block ("#ERR", or a late
  // line of something else): its time-out keeps running, so the block
  // may still come and otherwise the waiter hears that it did not.
  if (claim.window && claim.code != kCodeGESA) {
    PostMessage(claim.window, WM_DRIVE_REPLY, MakeReplyWParam(arrived), MakeReplyLParam(claim.code, FrameType::Text), payload);
    ReplyTimer::Kill(claim.window);
  }
}

void TransactionEngine::Deliver(const ScannedFrame& frame, LinkInstant arrived) {
  switch (frame.kind) {
    case ScannedFrame::Kind::TextReply:
      DeliverText(frame.payload, arrived);
      break;
    case ScannedFrame::Kind::Sample: {
      Payload payload = MakePayload(frame.payload);
      PostMessage(m_console.load(), WM_DRIVE_TEXT, 0,
                  MakeLParam(kDriveTextFrame, static_cast<std::uint16_t>(frame.type)), payload);
      HWND stream = m_state.streamWnd.load();
      const CommandCode code = m_state.wait.Code();
      if (stream && code != kCodeGESA)
        PostMessage(stream, WM_DRIVE_REPLY, MakeReplyWParam(arrived), MakeReplyLParam(code, frame.type), payload);
      break;
    }
    case ScannedFrame::Kind::ParameterBlock: {
      const WaitClaim claim = m_state.wait.Load();
      if (claim.window && claim.code == kCodeGESA) {
        const HWND wait = claim.window;
        PostMessage(wait, WM_DRIVE_REPLY, MakeReplyWParam(arrived), MakeReplyLParam(kCodeGESA, FrameType::Text), MakePayload(frame.payload));
        ReplyTimer::Kill(wait);
        PostMessage(m_console.load(), WM_DRIVE_TEXT, 0, MakeLParam(kDriveTextString, 0),
                    MakePayload("GESA Succeed"));
      }
      break;
    }
    case ScannedFrame::Kind::UnsolicitedStream:
      // The drive streams without having been asked: stop all three
      // streams. Written directly, so neither a pending reply nor the
      // awaited command's code is disturbed.
      for (const char* stop : kStreamStops) m_port.Write(stop);
      break;
  }
}

void TransactionEngine::Echo(const std::string& text) {
  HWND console = m_console.load();
  if (!console) return;
  SendMessage(console, WM_DRIVE_TEXT, 0, MakeLParam(kDriveTextString, 0), MakePayload(text));
}

void TransactionEngine::Notice(const QString& text) {
  HWND console = m_console.load();
  if (!console) return;
  // Console texts are drive bytes (GBK); notices are converted at the edge.
  PostMessage(console, WM_DRIVE_TEXT, 0, MakeLParam(kDriveTextString, 0), MakePayload(ToGbk(text)));
}

void TransactionEngine::NoticeLatency(const QString& devicePath) {
  {
    std::lock_guard lock(m_openMutex);
    if (m_latencyTold.contains(devicePath)) return;
    m_latencyTold.append(devicePath);
  }
  Notice(QStringLiteral("串口 %1 的驱动不接受低延迟模式，按原设置继续使用；若是USB转串口适配器，"
                        "每次应答可能多等待至多16毫秒。").arg(devicePath));
}

bool TransactionEngine::Write(const std::string& text, LinkInstant* sentAt) {
  const bool written = m_port.Write(text);
  if (written && sentAt) *sentAt = LinkNow();
  return written;
}

bool TransactionEngine::Echoed(const std::string& text, bool echo, bool written) {
  if (echo) Echo(text);
  if (!written) Notice(QStringLiteral("命令未能发出：%1").arg(m_port.PortOpen() ? m_port.LastError()
                                                                          : QStringLiteral("串口未打开。")));
  return written;
}

bool TransactionEngine::WriteAndEcho(const std::string& text, bool echo, LinkInstant* sentAt) {
  return Echoed(text, echo, Write(text, sentAt));
}

SendResult TransactionEngine::SendCommand(std::string text, HWND wait, bool echo, LinkInstant* sentAt) {
  if (m_state.monitoring.load()) return SendResult::Monitoring;
  CommandCode code = kCodeUnknown;
  LookupCommandCode(m_codes, text, code);
  // Check and claim in one step: the GUI thread and the sequences may both
  // send.
  if (!m_state.wait.TryClaim(wait, code)) return SendResult::Busy;
  // The time-out is armed before the bytes leave, so a fast reply cannot
  // kill the timer before it exists and leave a stray time-out behind.
  if (wait) ReplyTimer::Start(wait, code == kCodeGESA ? kBlockReplyTimeoutMs : kReplyTimeoutMs);
  if (WriteAndEcho(text, echo, sentAt)) return SendResult::Sent;
  // Nothing will answer bytes that never left: do not hold the link for
  // the time-out.
  if (wait) {
    ReplyTimer::Kill(wait);
    m_state.wait.ReleaseIf(wait);
  }
  return SendResult::NotWritten;
}

SendResult TransactionEngine::SendRaw(std::string text, HWND wait, bool echo, LinkInstant* sentAt) {
  // The holder passes even while its wait is released between polls: its
  // emergency stop must never be refused by its own link.
  const bool holder = wait != 0 && m_state.monitorHolder.load() == wait;
  if (m_state.monitoring.load() && m_state.wait.Window() != wait && !holder) return SendResult::Monitoring;
  return WriteAndEcho(text, echo, sentAt) ? SendResult::Sent : SendResult::NotWritten;
}

std::optional<CommandCode> TransactionEngine::PollCodeOf(std::string& text) {
  if (EqualsIgnoreCase(text, "GM\r")) return kCodeGM;
  if (EqualsIgnoreCase(text, "GV\r")) return kCodeGV;
  if (EqualsIgnoreCase(text, "GC\r")) return kCodeGC;
  {
    std::lock_guard lock(m_monitorTextMutex);
    if (m_monitorCommandText.empty() || text != m_monitorCommandText) return std::nullopt;
  }
  CommandCode code = kCodeUnknown;
  LookupCommandCode(m_codes, text, code);
  return code;
}

SendResult TransactionEngine::SendMonitorQuery(std::string text, HWND wait, bool echo, LinkInstant* sentAt) {
  const std::optional<CommandCode> code = PollCodeOf(text);
  if (!code) return SendCommand(std::move(text), wait, echo, sentAt);
  const bool holder = wait != 0 && m_state.monitorHolder.load() == wait;
  bool written = false;
  bool chaining = false;
  {
    std::lock_guard lock(m_exchangeMutex);
    m_state.wait.Store({wait, *code});
    written = holder ? WriteExchange({text, ExchangeKind::Poll, *code}, sentAt) : Write(text, sentAt);
    chaining = m_exchanges.Chaining();
  }
  if (chaining) WakeForDeadline();
  return Echoed(text, echo, written) ? SendResult::Sent : SendResult::NotWritten;
}

SendResult TransactionEngine::HolderSend(const std::string& text, LinkInstant* sentAt) {
  std::string upper = text;
  CommandCode code = kCodeUnknown;
  LookupCommandCode(m_codes, upper, code);
  bool written = false;
  bool chaining = false;
  {
    std::lock_guard lock(m_exchangeMutex);
    written = WriteExchange({text, ExchangeKind::Command, code}, sentAt);
    chaining = m_exchanges.Chaining();
  }
  if (chaining) WakeForDeadline();
  return Echoed(text, true, written) ? SendResult::Sent : SendResult::NotWritten;
}

SendResult TransactionEngine::ChainPolls(std::string pollText, LinkInstant* sentAt) {
  const HWND holder = m_state.monitorHolder.load();
  CommandCode code = kCodeUnknown;
  if (const std::optional<CommandCode> known = PollCodeOf(pollText)) code = *known;
  const ExchangeWrite poll{pollText, ExchangeKind::Poll, code};
  bool written = false;
  {
    std::lock_guard lock(m_exchangeMutex);
    m_exchanges.Chain(poll);
    // A command still owed (a step just sent) does not hold the poll back:
    // when the chain starts again is what a repeated step places.
    if (!m_exchanges.PollOwed()) {
      m_state.wait.Store({holder, code});
      written = WriteExchange(poll, sentAt);
    } else {
      // A poll on the line already: the chain follows its answer.
      written = true;
      pollText.clear();
    }
  }
  WakeForDeadline();
  return pollText.empty() || Echoed(pollText, true, written) ? SendResult::Sent : SendResult::NotWritten;
}

void TransactionEngine::WakeForDeadline() {
  // The receive thread may be waiting without a deadline, or a later one.
  WakeReceiveThread();
}

void TransactionEngine::UnchainPolls() {
  std::lock_guard lock(m_exchangeMutex);
  m_exchanges.Unchain();
}

bool TransactionEngine::HolderLineQuiet() {
  std::lock_guard lock(m_exchangeMutex);
  return m_exchanges.Quiet(LinkNow());
}

bool TransactionEngine::WriteExchange(const ExchangeWrite& write, LinkInstant* sentAt) {
  LinkInstant at{};
  const bool written = Write(write.text, &at);
  // With chained polls a write that failed is owed all the same: its
  // deadline brings the next try, as an unanswered poll's would.
  if (written || m_exchanges.Chaining()) m_exchanges.Written(write, written ? at : LinkNow());
  if (written && sentAt) *sentAt = at;
  return written;
}

bool TransactionEngine::WriteChained(const ExchangeWrite& write, HWND holder) {
  if (write.kind == ExchangeKind::Poll) m_state.wait.Store({holder, write.code});
  LinkInstant at{};
  const bool written = WriteExchange(write, &at);
  if (written) m_monitorEvents->Push({MonitorEvent::Kind::Sent, {write.kind, write.code, at}, {}, {}});
  return written;
}

void TransactionEngine::PostConsoleReply(const Payload& reply) {
  PostMessage(m_console.load(), WM_DRIVE_TEXT, 0, MakeLParam(kDriveTextFrame, static_cast<std::uint16_t>(FrameType::Text)),
              reply);
}

void TransactionEngine::AnswerHolder(const Payload& reply, LinkInstant arrived, HWND holder, bool awaited) {
  std::optional<ExchangeWrite> next;
  bool written = false;
  {
    std::lock_guard lock(m_exchangeMutex);
    const std::optional<Exchange> asked = m_exchanges.Answer(arrived);
    if (asked && awaited) m_monitorEvents->Push({MonitorEvent::Kind::Answered, *asked, arrived, *reply});
    next = m_exchanges.Next();
    if (next && m_monitorEvents->Answers() >= kMaxAnswersUntaken) {
      m_exchanges.Stall();
      next.reset();
    }
    // The next poll leaves before anyone is told of this answer: telling
    // the console or the holder wakes the window, which then competes
    // with this thread for the processor while the line stands idle.
    if (next) written = WriteChained(*next, holder);
  }
  // The console shows the answer before the poll that follows it.
  PostConsoleReply(reply);
  if (next) Echoed(next->text, true, written);
  PostMessage(holder, WM_MONITOR_EVENTS);
}

void TransactionEngine::ResumeChain() {
  WriteNextInChain([this] { return m_exchanges.Resume(); });
}

void TransactionEngine::ChainOverdue() {
  WriteNextInChain([this] { return m_exchanges.Overdue(LinkNow()); });
}

template <class Take>
void TransactionEngine::WriteNextInChain(Take take) {
  const HWND holder = m_state.monitorHolder.load();
  if (holder == 0 || !m_state.monitoring.load()) return;
  std::optional<ExchangeWrite> next;
  bool written = false;
  {
    std::lock_guard lock(m_exchangeMutex);
    next = take();
    if (!next) return;
    written = WriteChained(*next, holder);
  }
  Echoed(next->text, true, written);
  PostMessage(holder, WM_MONITOR_EVENTS);
}

int TransactionEngine::ChainWaitMs() {
  if (!m_state.monitoring.load()) return -1;
  std::optional<LinkInstant> due;
  {
    std::lock_guard lock(m_exchangeMutex);
    due = m_exchanges.Deadline();
  }
  return due ? static_cast<int>(TimerMsUntil(*due)) : -1;
}

SendResult TransactionEngine::SendStreamCommand(std::string text, HWND hwnd, bool owner) {
  HWND stream = m_state.streamWnd.load();
  if (stream == 0 || (stream == hwnd && owner)) {
    m_state.streamWnd.store(hwnd);
    return WriteAndEcho(text, false) ? SendResult::Sent : SendResult::NotWritten;
  }
  if (m_statusText) m_statusText(QStringLiteral("正在进行监测，请稍后重试......"));
  return SendResult::Busy;
}

SendResult TransactionEngine::StopStreamsWhileMonitoring() {
  if (!m_state.monitoring.load()) return SendResult::Sent;
  for (const char* stop : kStreamStops) {
    const SendResult sent = SendStreamCommand(stop, m_state.streamWnd.load(), true);
    if (!WasSent(sent)) return sent;
  }
  return SendResult::Sent;
}

SendResult TransactionEngine::BeginMonitoring(HWND holder, std::string pollText) {
  if (m_state.monitoring.load()) return SendResult::Monitoring;
  // Awaiting from the start, so the holder's own commands pass even
  // before the first poll, and nobody else's do.
  if (!m_state.wait.TryClaim(holder, kCodeUnknown)) return SendResult::Busy;
  {
    std::lock_guard lock(m_monitorTextMutex);
    m_monitorCommandText = std::move(pollText);
  }
  {
    // Whatever a previous holder left owed, queued or chained is not this one's.
    std::lock_guard lock(m_exchangeMutex);
    m_exchanges.Reset();
  }
  m_monitorEvents->Clear();
  m_state.monitorHolder.store(holder);
  m_state.monitoring.store(true);
  m_state.displayBatching.store(true);
  return SendResult::Sent;
}

void TransactionEngine::EndMonitoring(LinkState& state, HWND holder) {
  if (holder == 0 || state.monitorHolder.load() != holder) return;
  state.monitoring.store(false);
  state.monitorHolder.store(0);
  state.wait.ReleaseIf(holder);
  state.streamWnd.store(0);
  state.displayBatching.store(false);
}

void TransactionEngine::ReleaseWaitOf(HWND hwnd) { m_state.wait.ReleaseIf(hwnd); }

}  // namespace zembra
