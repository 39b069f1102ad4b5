/*
 * Maps each way a step test can end to the fixed text shown to the user, with one case for every
 * StepEnd enumerator.
 */
#include "tuning/StepEnd.h"

namespace zembra {

QString StepEndReason(StepEnd cause) {
  switch (cause) {
    case StepEnd::Finished: return QStringLiteral("已完成");
    case StepEnd::UserAbort: return QStringLiteral("已由用户中止");
    case StepEnd::UserStop: return QStringLiteral("已由用户停止");
    case StepEnd::EmergencyStop: return QStringLiteral("按下了急停");
    case StepEnd::PageLeft: return QStringLiteral("离开了本页");
    case StepEnd::ConnectionLost: return QStringLiteral("连接已断开");
    case StepEnd::ReplyTimeout: return QStringLiteral("驱动器应答超时");
    case StepEnd::DriveSilent: return QStringLiteral("驱动器没有应答");
    case StepEnd::Overspeed: return QStringLiteral("超速");
    case StepEnd::CommandRefused: return QStringLiteral("阶跃命令未能发出");
    case StepEnd::StreamRefused: return QStringLiteral("无法开始采样");
    case StepEnd::NotSettled: return QStringLiteral("电机未回到静止");
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer, and
  // the caller then gets an empty string.
  return {};
}

}  // namespace zembra
