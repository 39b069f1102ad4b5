/*
 * Drives polling over a MonitorLink for the monitoring page and turns replies into samples. Attach
 * wires the link's replies to TakeReply, which asks the ReplyMatcher which command a reply
 * answers. Poll answers update the rate meter and, for charted codes, become PolledValue samples
 * handed to the answer sink. Begin must succeed first: it takes the link and records the content
 * and user command that Poll then sends. While monitoring, motion commands are logged with the
 * matcher so their replies are not taken for samples.
 */
#include "monitor/page/MonitorSession.h"

#include "link/ReplyText.h"
#include "platform/Tick.h"

namespace zembra {
namespace {

struct Query {
  const char* text;
  CommandCode code;
  const char* status;
};

// The fixed queries end in a carriage return. The user-command content returns a null text, which
// tells Poll to send m_userCommand with its looked-up code instead.
Query QueryFor(MonitorContent content) {
  switch (content) {
    case MonitorContent::Speed: return {"GV\r", kCodeGV, "获取速度"};
    case MonitorContent::Position: return {"GM\r", kCodeGM, "获取位置"};
    case MonitorContent::Current: return {"GC\r", kCodeGC, "获取电流"};
    case MonitorContent::UserCommand: break;
  }
  return {nullptr, kCodeUnknown, "用户命令"};
}

}  // namespace

void MonitorSession::Attach(TransactionEngine& engine) {
  m_engine = &engine;
  m_state = &engine.State();
  m_codes = &engine.Codes();
  m_link = std::make_unique<MonitorLink>(engine);
  // Each reply is stamped with the current tick. An answer is handed on only when a sink has been
  // set.
  m_link->SetReplyHandler([this](const LinkReply& reply) {
    const std::optional<PollAnswer> answer = TakeReply(reply, TickCount());
    if (answer && m_onAnswer) m_onAnswer(*answer);
  });
}

void MonitorSession::Detach() {
  m_link.reset();  // gives the link back if it is held
  m_engine = nullptr;
  m_holder = StreamHolder::Nobody;
  m_matcher.Clear();
}

bool MonitorSession::Connected() const { return m_state && m_state->connected.load(); }
bool MonitorSession::Monitoring() const { return m_link && m_link->Held(); }

SendResult MonitorSession::Begin(StreamHolder holder, MonitorContent content, std::string userCommand,
                                 std::uint32_t now) {
  if (!m_link) return SendResult::NotWritten;
  // The drive's mnemonics are upper case; the link passes the polled text
  // as it was registered.
  ToUpperAscii(userCommand);
  // State changes only when the take was sent, so a refused Begin leaves the holder, content and
  // user command as they were.
  const SendResult taken = m_link->Take(userCommand);
  if (!WasSent(taken)) return taken;
  m_holder = holder;
  m_content = content;
  m_userCommand = std::move(userCommand);
  // The code is looked up on a copy, which leaves m_userCommand exactly as it is sent.
  std::string lookup = m_userCommand;
  LookupCommandCode(*m_codes, lookup, m_userCode);
  // Clearing the matcher drops what it had recorded before this stream began.
  m_matcher.Clear();
  m_rates.Start(now);
  return taken;
}

void MonitorSession::End() {
  if (m_link) m_link->Release();
  m_holder = StreamHolder::Nobody;
  m_matcher.Clear();
}

PollResult MonitorSession::Poll(std::uint32_t now) {
  const Query query = QueryFor(m_content);
  PollResult result{QString::fromUtf8(query.status), SendResult::NotWritten};
  if (!m_link) return result;
  const std::string text = query.text ? std::string(query.text) : m_userCommand;
  const CommandCode code = query.text ? query.code : m_userCode;
  // The poll is counted even when the send fails. Only a poll that was sent is recorded with the
  // matcher, along with its byte count (3 for "GV\r"), which travels into the sample.
  m_rates.Polled(now);
  LinkInstant sentAt{};
  result.sent = m_link->Poll(text, &sentAt);
  if (WasSent(result.sent)) m_matcher.Sent(SentPurpose::Poll, code, now, sentAt, text.size());
  return result;
}

QString MonitorSession::PollStatus() const { return QString::fromUtf8(QueryFor(m_content).status); }

std::optional<PollAnswer> MonitorSession::TakeReply(const LinkReply& reply, std::uint32_t now) {
  const std::optional<SentCommand> asked = m_matcher.Answer(now);
  if (!asked) return std::nullopt;
  // A reply to a motion command counts as heard from the drive but yields no answer.
  if (asked->purpose != SentPurpose::Poll) {
    m_rates.Heard(now);
    return std::nullopt;
  }
  m_rates.Answered(now);
  // The answers to these loop-gain queries end the wait until the next poll.
  if ((asked->code == kCodeGA || asked->code == kCodeGD) && m_link) m_link->StopAwaiting();
  PollAnswer answer{now, std::nullopt};
  // Codes without a series, the loop-gain queries, give an answer that has no value.
  if (const std::optional<MonitorSeries> series = SeriesForCode(asked->code))
    answer.value = PolledValue{*series, LeadingInt(reply.text), now, asked->sentAt, asked->bytes, reply.arrivedAt};
  return answer;
}

SendResult MonitorSession::SendMotion(const std::string& text, std::uint32_t now, LinkInstant* sentAt) {
  if (!m_link) return SendResult::NotWritten;
  const SendResult result = m_link->Send(text, sentAt);
  // Outside monitoring, nothing is recorded with the matcher.
  if (WasSent(result) && Monitoring()) m_matcher.Sent(SentPurpose::Motion, kCodeUnknown, now);
  return result;
}

std::chrono::microseconds MonitorSession::WireTime(std::size_t bytes) const {
  return m_engine ? m_engine->WireTime(bytes) : std::chrono::microseconds(0);
}

std::optional<MonitorSeries> MonitorSession::SeriesForCode(CommandCode code) {
  switch (code) {
    case kCodeGM: return MonitorSeries::Position;
    case kCodeGV: return MonitorSeries::Speed;
    case kCodeGC: return MonitorSeries::Current;
    case kCodeGA:
    case kCodeGP:
    case kCodeGI:
    case kCodeGD: return std::nullopt;
    // Any other code, including an unknown user command, is charted on the Command series.
    default: return MonitorSeries::Command;
  }
}

}  // namespace zembra
