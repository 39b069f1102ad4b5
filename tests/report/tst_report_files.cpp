// The report's files as others read them: the PDF through poppler's tools
// (A4, PDF/A, fonts embedded, every page rendered, every parameter's name
// and value in its text, no character read as another) and the JSON
// through a schema validator and an independent SHA-256 in Python; a write
// that fails leaves the old files whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QRawFont>
#include <QTemporaryDir>
#include <functional>
#include <utility>
#include <vector>

#include "ReportSample.h"
#include "report/ReportFiles.h"
#include "report/ReportJson.h"
#include "report/ReportPdf.h"
#include "report/ToUnicodeRepair.h"

namespace zembra::test {
namespace {

struct Output {
  int exitCode = -1;
  QString out;
  QString err;
};

// A tool the test needs is installed by scripts/deps.sh; a missing one fails.
Output RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForStarted(10000)) return {-1, {}, QStringLiteral("%1 did not start (scripts/deps.sh installs it)").arg(program)};
  process.waitForFinished(60000);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QString Source(const char* relative) { return QStringLiteral(ZEMBRA_SOURCE_DIR "/") + QLatin1String(relative); }

class ReportFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    const std::uint32_t seed = ReportSeed();
    m_trace = "ZEMBRA_SEED=" + std::to_string(seed);
    m_rng.seed(seed);
  }
  QString Path(const QString& name) const { return m_dir.filePath(name); }

  QTemporaryDir m_dir;
  std::mt19937 m_rng;
  std::string m_trace;
};

TEST_F(ReportFilesTest, PopplerFindsA4PdfAWithEmbeddedFontsEveryPageAndEveryParameter) {
  SCOPED_TRACE(m_trace);
  const SampleReport sample = MakeSampleReport(m_rng, 5);
  const QString pdf = Path(QStringLiteral("报告.pdf"));
  const std::optional<QString> error = report::ReportFiles::Write(sample.content, pdf);
  ASSERT_FALSE(error) << error->toStdString();

  const Output info = RunTool(QStringLiteral("pdfinfo"), {pdf});
  ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
  EXPECT_TRUE(info.out.contains(QStringLiteral("(A4)"))) << info.out.toStdString();
  QFile raw(pdf);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  EXPECT_TRUE(raw.readAll().contains("pdfaid:part=\"1\" pdfaid:conformance=\"B\""));
  const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info.out).captured(1).toInt();
  EXPECT_GE(pages, 3);

  // Every font embedded, the CJK ones among them.
  const Output fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
  ASSERT_EQ(fonts.exitCode, 0) << fonts.err.toStdString();
  const QStringList fontLines = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
  ASSERT_FALSE(fontLines.isEmpty());
  for (const QString& line : fontLines) {
    const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(columns.size(), 7) << line.toStdString();
    EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << "not embedded: " << line.toStdString();
  }
  EXPECT_TRUE(fonts.out.contains(QStringLiteral("NotoSansCJKsc-Regular")));
  EXPECT_TRUE(fonts.out.contains(QStringLiteral("NotoSansMonoCJKsc-Regular")));

  // Every parameter's name with its value on one line of the layout text,
  // and no character a reader would take for another.
  const Output text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
  const QStringList lines = text.out.split(QLatin1Char('\n'));
  for (const report::ReportParameter& p : sample.content.parameters) {
    const QString name = QString::fromStdString(p.name);
    const QString value = QString::fromStdString(p.value);
    bool found = false;
    for (const QString& line : lines) {
      const qsizetype at = line.indexOf(name);
      found = found || (at >= 0 && line.indexOf(value, at + name.size()) > at);
    }
    EXPECT_TRUE(found) << p.name << " " << p.value;
    if (p.caption != p.name) {
      EXPECT_TRUE(text.out.contains(QString::fromStdString(p.caption))) << p.caption;
    }
  }
  for (QChar c : text.out) {
    const char16_t code = c.unicode();
    if (code == u'\n' || code == u'\f' || c.isSurrogate()) continue;
    EXPECT_TRUE(report::ToUnicodeRepair::Readable(code)) << "U+" << std::hex << static_cast<int>(code);
  }
  EXPECT_TRUE(text.out.contains(QString::fromStdString(sample.content.fingerprint)));
  for (const char* words : {"调试报告", "最高速度", "阶跃测试", "调试人员", "验收人员", "日期", "QNDX7720", "过流"})
    EXPECT_TRUE(text.out.contains(QString::fromUtf8(words))) << words;
  // A repeated run's legend says how often it repeated and at what period.
  int repeated = 0;
  for (const StepRun& run : sample.history.Runs()) {
    if (run.repetitions < 2) continue;
    ++repeated;
    EXPECT_TRUE(text.out.contains(StepRunHistory::RepetitionText(run))) << StepRunHistory::RepetitionText(run).toStdString();
  }
  EXPECT_GE(repeated, 1);
  for (int page = 1; page <= pages; ++page)
    EXPECT_TRUE(text.out.contains(QStringLiteral("第 %1 页，共 %2 页").arg(page).arg(pages))) << page;

  // Every page renders, with something on it.
  const Output render = RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), pdf,
                                                         Path(QStringLiteral("page"))});
  ASSERT_EQ(render.exitCode, 0) << render.err.toStdString();
  const QStringList images = QDir(m_dir.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
  ASSERT_EQ(images.size(), pages);
  for (const QString& name : images) {
    const QImage image(Path(name));
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 50) << name.toStdString();
  }
}

TEST_F(ReportFilesTest, JsonBesideItValidatesAndItsFingerprintIsWhatPythonComputes) {
  SCOPED_TRACE(m_trace);
  // The validator is no part of Zembra; scripts/deps.sh installs it, and
  // only where it truly is not installed is the check left out, said so.
  const Output probe = RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import jsonschema")});
  if (probe.exitCode != 0) {
    GTEST_SKIP() << "python3 with the jsonschema module is not installed (Debian: python3-jsonschema, which "
                    "scripts/deps.sh installs): "
                 << probe.err.trimmed().split(QLatin1Char('\n')).last().toStdString();
  }
  for (int runs : {0, 5}) {
    const SampleReport sample = MakeSampleReport(m_rng, runs);
    const QString pdf = Path(QStringLiteral("r%1.PDF").arg(runs));
    ASSERT_FALSE(report::ReportFiles::Write(sample.content, pdf));
    const QString json = Path(QStringLiteral("r%1.json").arg(runs));
    ASSERT_TRUE(QFile::exists(json));
    const Output check = RunTool(QStringLiteral("python3"), {Source("tests/report/check_report_json.py"), json,
                                                         Source("docs/report.schema.json"), Source("docs/report.md")});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(check.out.trimmed().toStdString(), sample.content.fingerprint);
    if (runs == 0) continue;

    // The same checks refuse a file the schema or the fingerprint does not allow.
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    const std::vector<std::pair<const char*, std::function<void(QJsonObject&)>>> edits{
        {"a run's repetitions as text",
         [](QJsonObject& r) {
           QJsonArray runs = r["runs"].toArray();
           QJsonObject run = runs[0].toObject();
           run["repetitions"] = QStringLiteral("4");
           runs[0] = run;
           r["runs"] = runs;
         }},
        {"a key the schema does not know", [](QJsonObject& r) { r["signature"] = QStringLiteral("张三"); }},
        {"a parameter's scheme value changed",
         [](QJsonObject& r) {
           QJsonArray parameters = r["parameters"].toArray();
           for (qsizetype i = 0; i < parameters.size(); ++i) {
             QJsonObject p = parameters[i].toObject();
             if (!p["key"].isString()) continue;
             p["schemeValue"] = p["schemeValue"].toString() + QStringLiteral("1");
             parameters[i] = p;
             break;
           }
           r["parameters"] = parameters;
         }},
    };
    for (const auto& [what, edit] : edits) {
      QJsonObject changed = written;
      edit(changed);
      const QString path = Path(QStringLiteral("edited.json"));
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(QJsonDocument(changed).toJson());
      out.close();
      const Output refused = RunTool(QStringLiteral("python3"), {Source("tests/report/check_report_json.py"), path,
                                                             Source("docs/report.schema.json"), Source("docs/report.md")});
      EXPECT_NE(refused.exitCode, 0) << what;
    }
  }
}

// Both files are whole before either replaces the old one: a JSON that
// cannot be written leaves the old PDF as it was, and no stray file.
TEST_F(ReportFilesTest, AWriteThatFailsLeavesTheOldFiles) {
  const SampleReport sample = MakeSampleReport(m_rng, 1);
  const QString pdf = Path(QStringLiteral("old.pdf"));
  QFile old(pdf);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old report");
  old.close();
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("old.json")));  // the JSON cannot go there
  const std::optional<QString> error = report::ReportFiles::Write(sample.content, pdf);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->contains(QStringLiteral("old.json"))) << error->toStdString();
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("old report"));
  EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
  EXPECT_TRUE(report::ReportFiles::CheckWritable(pdf));
  EXPECT_FALSE(report::ReportFiles::CheckWritable(Path(QStringLiteral("new.pdf"))));
  EXPECT_TRUE(report::ReportFiles::CheckWritable(Path(QStringLiteral("missing/new.pdf"))));
  EXPECT_EQ(report::ReportFiles::JsonPathFor(QStringLiteral("/a/r1.Pdf")), QStringLiteral("/a/r1.json"));
  EXPECT_EQ(report::ReportFiles::JsonPathFor(QStringLiteral("/a/r1")), QStringLiteral("/a/r1.json"));
}

// The repair of the character maps is worked out once from the regular
// cut; it holds for the bold and mono cuts only while they map characters
// to glyphs alike, which this watches.
TEST(ReportFonts, EveryCutSharesTheRegularCutsCharacterMapRepairs) {
  ASSERT_FALSE(report::ReportPdf::CannotPaint());
  QFont bold(report::ReportPdf::kFontFamily);
  bold.setBold(true);
  const auto regular = report::ToUnicodeRepair::For(QRawFont::fromFont(QFont(report::ReportPdf::kFontFamily)));
  EXPECT_EQ(report::ToUnicodeRepair::For(QRawFont::fromFont(bold)), regular);
  EXPECT_EQ(report::ToUnicodeRepair::For(QRawFont::fromFont(QFont(report::ReportPdf::kMonoFamily))), regular);
  EXPECT_EQ(regular.at(0x2FBC), 0x9AD8);  // ⾼ -> 高
  EXPECT_EQ(regular.at(0x2EDA), 0x9875);  // ⻚ -> 页
  EXPECT_EQ(regular.at(0x0009), 0x0020);  // a tab -> a blank
  for (const auto& [from, to] : regular) {
    EXPECT_FALSE(report::ToUnicodeRepair::Readable(from));
    EXPECT_TRUE(report::ToUnicodeRepair::Readable(to));
  }
}

}  // namespace
}  // namespace zembra::test
