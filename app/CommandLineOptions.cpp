/*
 * Turns the program's arguments into CommandLineOptions in three passes: the debug switches are
 * scanned over the whole joined command line, the virtual drive's own options are taken out by the
 * simulator's parser, and the remaining arguments are walked one by one. The first error found
 * ends parsing and comes back in `error`; only a full walk reaches the check for options that
 * clash. HelpText nests the drive parser's help under --simulate.
 */
#include "app/CommandLineOptions.h"

#include "app/DebugSwitches.h"

#include <string>
#include <vector>

#include "sim/DriveOptionParser.h"

namespace zembra {

namespace {

// Takes the virtual drive's own options out of the arguments, into the
// options for the drive --simulate starts; the rest stay for the program.
QStringList TakeDriveOptions(const QStringList& arguments, CommandLineOptions& options, std::string* first) {
  std::vector<std::string> args;
  for (const QString& a : arguments) args.push_back(a.toStdString());
  std::string error;
  // TakeAll removes the drive options from `args` in place; on failure the empty list returned
  // here is never used, since Parse checks `error` first.
  if (!sim::DriveOptionParser::TakeAll(args, options.simulatedDrive, &error, first)) {
    options.error = QString::fromStdString(error);
    return {};
  }
  QStringList rest;
  for (const std::string& a : args) rest.push_back(QString::fromStdString(a));
  return rest;
}

// Options that were each understood but do not go together.
QString Conflict(const CommandLineOptions& options, const std::string& driveOption) {
  if (options.simulate && !options.portOverride.isEmpty()) return QStringLiteral("--simulate 和 --port 不能同时使用");
  if (!options.simulate && !driveOption.empty())
    return QStringLiteral("%1 只能与 --simulate 一起使用").arg(QString::fromStdString(driveOption));
  return {};
}

}  // namespace

CommandLineOptions CommandLineOptions::Parse(const QStringList& arguments) {
  CommandLineOptions options;
  options.debugMode = DebugSwitches::Scan(arguments.join(QLatin1Char(' ')));
  // Kept so that a drive option given without --simulate can be named in the conflict message.
  std::string driveOption;  // the first option for the virtual drive, if any
  const QStringList rest = TakeDriveOptions(arguments, options, &driveOption);
  if (!options.error.isEmpty()) return options;
  // Starts at 1 because index 0 is the program's own name.
  for (qsizetype i = 1; i < rest.size(); ++i) {
    const QString& a = rest[i];
    if (a == QLatin1String("--simulate")) {
      options.simulate = true;
    } else if (a == QLatin1String("--port")) {
      // "--port" at the end, or followed by an empty argument, is an error; otherwise `++i`
      // consumes the path, so "--port /dev/ttyS1" takes two slots.
      if (i + 1 >= rest.size() || rest[i + 1].isEmpty()) {
        options.error = QStringLiteral("--port 需要一个设备路径，例如 --port /dev/ttyUSB0");
        return options;
      }
      options.portOverride = rest[++i];
    } else if (a.startsWith(QLatin1String("--port="))) {
      // Drops the seven characters of "--port=", so "--port=/dev/ttyS1" gives "/dev/ttyS1".
      options.portOverride = a.mid(7);
      if (options.portOverride.isEmpty()) {
        options.error = QStringLiteral("--port 需要一个设备路径，例如 --port /dev/ttyUSB0");
        return options;
      }
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      options.showHelp = true;
    } else if (a == QLatin1String("--version")) {
      options.showVersion = true;
    } else if (a.compare(QLatin1String("/XRBLNOQ"), Qt::CaseInsensitive) == 0 ||
               a.compare(QLatin1String("/J"), Qt::CaseInsensitive) == 0) {
      // debug switch, taken above
    } else if (a.startsWith(QLatin1String("--"))) {
      options.error = QStringLiteral("未知选项 %1（见 --help）").arg(a);
      return options;
    }
    // Anything else is left alone, as the drive tools always did.
  }
  // Checked after the walk, so the order of the options does not matter; "--port X --simulate"
  // still clashes.
  options.error = Conflict(options, driveOption);
  return options;
}

QString CommandLineOptions::HelpText() {
  // Adds two spaces before each "  --" line of the drive's help, indenting it under --simulate.
  return QStringLiteral(
      "用法：zembra [选项]\n"
      "通过 RS-232 配置、调试和校验伺服驱动器。\n"
      "\n"
      "  --port 路径   本次运行使用串口设备“路径”，而不是保存的COM口\n"
      "                （除非在程序中更改通讯参数设置，否则不保存任何内容）\n"
      "  --simulate    启动内置虚拟驱动器并与之连接；它另接受以下选项：\n"
      "%1"
      "  /XRBLNOQ, /J  调试模式：没有驱动器也按已连接处理\n"
      "  --version     显示版本和所用的版本文件\n"
      "  --help        显示本说明\n")
      .arg(QString::fromStdString(sim::DriveOptionParser::Help()).replace(QStringLiteral("  --"), QStringLiteral("    --")));
}

}  // namespace zembra
