/*
 * Carries out one zembra-cli invocation. Start settles help, version, usage errors and whether a
 * report can be painted. It then picks the devices (the given ports, freshly started virtual
 * drives, or the saved COM port), has JobPlanner make one plan per port, and starts a PortJob for
 * each. Jobs call OnProgress to redraw the shared progress line and OnJobFinished; after the last
 * one, Finish writes the text or JSON report with the worst status and runs the finished handler.
 */
#include "cli/CliRun.h"

#include "cli/JobPlanner.h"
#include "cli/JsonReport.h"
#include "cli/ProgramVersion.h"
#include "report/ReportPdf.h"
#include "cli/TextReport.h"
#include "drive/PageStart.h"
#include "link/SerialPortDirectory.h"
#include "platform/Profile.h"


namespace zembra::cli {
namespace {

// The COM number used when the profile has no ComNum saved.
constexpr int kDefaultComNumber = 1;

}  // namespace

// The progress line is drawn only on a terminal without --quiet; the prompter clears it before
// asking and stays installed until the destructor removes it.
CliRun::CliRun(CliOptions options, CliStreams streams)
    : m_options(std::move(options)),
      m_io(streams),
      m_progress(m_io.err, m_io.progress && !m_options.quiet, m_io.columns),
      m_prompter(m_io.err, [this] { m_progress.Clear(); }) {
  InstallPrompter(&m_prompter);
}

CliRun::~CliRun() {
  // Jobs are destroyed before the virtual drives are stopped, since they talk over the drives'
  // ptys.
  m_jobs.clear();
  for (auto& drive : m_drives) drive->Stop();
  InstallPrompter(nullptr);
}

void CliRun::Start() {
  if (m_options.showHelp) {
    m_io.out << CliOptions::HelpText().toStdString();
    return Finish(ExitStatus::Success);
  }
  if (m_options.showVersion) {
    m_io.out << "zembra-cli " << kProgramVersion << '\n';
    return Finish(ExitStatus::Success);
  }
  if (!m_options.error.isEmpty()) return Refuse(ExitStatus::Usage, m_options.error);
  if (m_options.command == CliCommand::Report) {
    // Without its fonts no report can be painted: nothing is asked of any drive.
    if (std::optional<QString> why = report::ReportPdf::CannotPaint()) return Refuse(ExitStatus::Usage, *why);
  }

  const std::optional<QStringList> devices = Devices();
  // Devices has already refused and finished the run when it returns nothing.
  if (!devices) return;
  const Profile profile;
  const PlanResult plan = JobPlanner::Plan(m_options, *devices, profile.GetInt(QStringLiteral("ComBand"), 9600),
                                           drive::PageStart::FromProfile(profile));
  for (const QString& notice : plan.notices) m_io.err << "zembra-cli: " << notice.toStdString() << '\n';
  if (!plan.error.isEmpty()) return Refuse(ExitStatus::Usage, plan.error);
  StartJobs(plan.plans);
}

void CliRun::StartJobs(const std::vector<PortPlan>& plans) {
  // A job may finish inside its Start; m_starting stops OnJobFinished from ending the run early,
  // and the call at the end covers that case and zero plans, which finish with Success.
  m_starting = true;
  for (const PortPlan& p : plans)
    m_jobs.push_back(std::make_unique<PortJob>(p, [this] { OnProgress(); }, [this] { OnJobFinished(); }));
  for (auto& job : m_jobs) job->Start();
  m_starting = false;
  OnJobFinished();
}

std::optional<QStringList> CliRun::Devices() {
  if (!m_options.ports.isEmpty()) return m_options.ports;
  if (m_options.simulate > 0) {
    QStringList devices;
    for (int i = 0; i < m_options.simulate; ++i) {
      auto drive = std::make_unique<sim::VirtualDrive>();
      std::string error;
      // On a failed start, the drives already started stay in m_drives, and the destructor stops
      // them.
      if (!drive->Start(&error)) {
        Refuse(ExitStatus::NoDrive, QStringLiteral("无法启动虚拟驱动器：%1").arg(QString::fromStdString(error)));
        return std::nullopt;
      }
      // Each virtual drive answers as its own node, so their backups differ.
      drive->WithModel([i](sim::DriveModel& m) { m.SetParameter(sim::DriveParameter::NodeAddress, i + 1); });
      devices << QString::fromStdString(drive->SlavePath());
      m_drives.push_back(std::move(drive));
    }
    return devices;
  }
  const int com = Profile().GetInt(QStringLiteral("ComNum"), kDefaultComNumber);
  const QString device = SerialPortDirectory::DevicePathForCom(com);
  if (device.isEmpty()) {
    Refuse(ExitStatus::Usage, QStringLiteral("保存的COM口（COM%1）没有对应的设备；请用 --port 路径 指定端口").arg(com));
    return std::nullopt;
  }
  return QStringList{device};
}

void CliRun::Interrupt() {
  // Only the first interrupt acts; later ones, or one after the end, do nothing.
  if (m_finished || m_interrupted) return;
  m_interrupted = true;
  m_progress.Clear();
  m_io.err << "zembra-cli: 已中断，当前命令完成后停止" << std::endl;
  for (auto& job : m_jobs) job->Interrupt();
}

void CliRun::OnProgress() {
  std::vector<QString> texts;
  for (const auto& job : m_jobs) texts.push_back(job->Progress());
  m_progress.Update(texts);
}

void CliRun::OnJobFinished() {
  if (m_starting || m_finished) return;
  for (const auto& job : m_jobs)
    if (!job->Finished()) return;
  ExitStatus worst = ExitStatus::Success;
  for (const auto& job : m_jobs) worst = Worse(worst, job->Report().status);
  Finish(worst);
}

void CliRun::Refuse(ExitStatus status, const QString& error) {
  m_io.err << "zembra-cli: " << error.toStdString() << '\n';
  if (m_options.json) JsonReport::Write(JsonReport::Refusal(m_options.command, status, error), m_io.out);
  Finish(status);
}

void CliRun::Finish(ExitStatus status) {
  m_progress.Clear();
  // With no jobs (help, version, refusals) only the message is written, with no per-port report.
  if (!m_jobs.empty()) {
    std::vector<PortReport> reports;
    for (const auto& job : m_jobs) reports.push_back(job->Report());
    if (m_options.json) {
      JsonReport::Write(JsonReport::Document(m_options.command, reports, status), m_io.out);
    } else {
      TextReport::Write(m_options.command, reports, m_io.out, m_io.err);
    }
  }
  m_io.out.flush();
  m_io.err.flush();
  m_status = status;
  m_finished = true;
  // The handler is moved out before it runs, so it runs at most once even if Finish is reached
  // again.
  if (std::function<void()> done = std::move(m_onFinished)) done();
}

}  // namespace zembra::cli
