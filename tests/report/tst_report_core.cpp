// The report's logic without a painter: the fingerprint's canonical form
// and hash, the JSON written and read back (and refused when it is not a
// report or was edited), the parameter table's texts and states, the drive
// section from the status strip's model, the pagination of blocks, the
// plot's round-numbered axes, and the repair of a PDF's character maps.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "ReportSample.h"
#include "drive/ParameterComparison.h"
#include "drive/ParameterValidation.h"
#include "report/PageLayout.h"
#include "report/ReportJson.h"
#include "report/RunPlot.h"
#include "report/ToUnicodeRepair.h"

namespace zembra::test {
namespace {

using drive::Field;
using report::Fingerprint;
using report::ReportJson;

// Text for SCOPED_TRACE, so a failing randomised round prints the seed to set in ZEMBRA_SEED to
// rerun it.
std::string Seeded(std::uint32_t seed) { return "ZEMBRA_SEED=" + std::to_string(seed); }

// ---- fingerprint ------------------------------------------------------------

TEST(ReportFingerprint, CanonicalFormIsOneKeyValueLinePerDriveParameterInSchemeOrder) {
  drive::ParameterSet set;
  set.Set(Field::RunMode, 1);
  set.Set(Field::PositionProportional, 10);
  set.Set(Field::PeakCurrent, 1500);
  set.Set(Field::SerialBaud, 1);
  set.Set(Field::TachoResolution, 77);  // lives only in scheme files: not covered
  const QByteArray canonical = Fingerprint::Canonical(Fingerprint::Entries(set));
  const QList<QByteArray> lines = canonical.split('\n');
  // Splitting on the line feed leaves one empty piece after the last one, so 38 lines give 39
  // pieces.
  ASSERT_EQ(lines.size(), 39);  // 38 lines, each ended by a line feed
  EXPECT_TRUE(lines.back().isEmpty());
  EXPECT_FALSE(canonical.contains('\r'));
  // Run mode 1 appears as 256, so the canonical text carries the value as a scheme file writes it,
  // not the field's own value.
  EXPECT_EQ(lines[0], QByteArray("运行模式=256"));
  EXPECT_EQ(lines[1], QByteArray("位置比例常数=10"));
  // A float is written with sign and three exponent digits: 1500 becomes 1.500000e+003.
  EXPECT_TRUE(canonical.contains("\n最大峰值电流=1.500000e+003\n"));
  // The serial baud is held as index 1 but written as the rate it selects, 19200.
  EXPECT_TRUE(canonical.contains("\n波特率=19200\n"));
  EXPECT_FALSE(canonical.contains("测速机分辨率"));
  EXPECT_FALSE(canonical.contains("最高频率"));
  // sha256sum of "运行模式=256\n位置比例常数=10\n" and of "abc".
  EXPECT_EQ(Fingerprint::Sha256(QByteArray("运行模式=256\n位置比例常数=10\n")),
            "3c732f1f6fc67099ca51be5fc8c96e5c8e754fbfd68c87eb2d79dfdbdb60133b");
  // "abc" is the SHA-256 standard's own test vector, which checks the hash independently of the
  // canonical form.
  EXPECT_EQ(Fingerprint::Sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Every value a drive holds moves the fingerprint; what only a scheme file
// holds never does.
TEST(ReportFingerprint, EveryDriveParameterAndNothingElseMovesIt) {
  const std::uint32_t seed = ReportSeed();
  SCOPED_TRACE(Seeded(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 20; ++round) {
    const drive::ParameterSet set = RandomSet(rng);
    const std::string before = Fingerprint::Of(set);
    const std::vector<drive::SchemeEntry> entries = drive::SchemeMapping::Entries(set);
    for (const drive::FieldInfo& info : drive::ParameterTable::Fields()) {
      // A new value that a scheme file would write differently (the
      // pole pairs, which no scheme holds, take any other value).
      drive::ParameterSet changed = set;
      // Up to 50 draws for a value that differs; a check box has only two values, so one try in
      // two already changes it.
      for (int tries = 0; tries < 50 && changed.Value(info.field) == set.Value(info.field); ++tries)
        changed.Set(info.field, RandomValue(info.field, rng));
      // No different value was drawn, so this field proves nothing this round.
      if (changed.Value(info.field) == set.Value(info.field)) continue;
      // A field with a scheme key whose new value is written the same way as before does not
      // change the scheme entries, so the fingerprint cannot be expected to move.
      if (drive::ParameterTable::SchemeKeyOf(info.field) && drive::SchemeMapping::Entries(changed) == entries) continue;
      // The fingerprint moves exactly when the field is covered: covered fields must change it and
      // uncovered ones must leave it alone.
      EXPECT_EQ(Fingerprint::Of(changed) != before, Fingerprint::Covers(info.field))
          << info.name;
    }
  }
}

// ---- JSON ---------------------------------------------------------------------

TEST(ReportJsonReading, AReportReadsBackAsTheValuesItWasMadeFrom) {
  const std::uint32_t seed = ReportSeed();
  SCOPED_TRACE(Seeded(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 60; ++round) {
    // round % 3 gives reports with zero, one and two kept runs.
    const SampleReport sample = MakeSampleReport(rng, round % 3);
    const report::ReportReading reading = ReportJson::Read(ReportJson::Bytes(sample.content));
    ASSERT_TRUE(reading.report) << reading.problem.toStdString();
    EXPECT_EQ(reading.report->fingerprint, sample.content.fingerprint);
    // Recomputing the fingerprint from the values read back proves the values themselves survived
    // the round trip, not just the stored hash.
    EXPECT_EQ(Fingerprint::Of(reading.report->values), sample.content.fingerprint);
    EXPECT_EQ(reading.report->entries.size(), 38u);
    EXPECT_EQ(reading.report->model, QStringLiteral("QNDX7720"));
  }
}

// The kept runs as the JSON gives them: each run's repetitions and sample
// periods, its loop's gains (a move's feed-forward among them) and its
// legend as the page labels it, newest last as the page keeps them.
TEST(ReportRuns, CarryEachKeptRunsRepetitionsPeriodsAndGains) {
  const std::uint32_t seed = ReportSeed();
  SCOPED_TRACE(Seeded(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 8; ++round) {
    // Five to seven runs of 300 ms each; MakeSampleReport makes every third run a move, so the
    // feed-forward gain always appears.
    const SampleReport sample = MakeSampleReport(rng, 5 + round % 3, 300);
    const QJsonArray runs = QJsonDocument::fromJson(ReportJson::Bytes(sample.content)).object().value("runs").toArray();
    const std::deque<StepRun>& kept = sample.history.Runs();
    // Compared against what the history kept, not against how many runs were added.
    ASSERT_EQ(static_cast<std::size_t>(runs.size()), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const StepRun& run = kept[i];
      const QJsonObject json = runs[static_cast<qsizetype>(i)].toObject();
      SCOPED_TRACE("run #" + std::to_string(run.number));
      EXPECT_EQ(json.value("number").toInt(), run.number);
      EXPECT_EQ(json.value("repetitions").toInt(), run.repetitions);
      // The effective period is null exactly when SyntheticRun had one repetition and left it
      // unset.
      EXPECT_EQ(json.value("effectivePeriodMs").isNull(), !run.effectivePeriodMs);
      if (run.effectivePeriodMs) {
        EXPECT_DOUBLE_EQ(json.value("effectivePeriodMs").toDouble(), *run.effectivePeriodMs);
      }
      // SyntheticRun always sets the poll period, so the JSON must always carry it.
      ASSERT_TRUE(run.pollPeriodMs);
      EXPECT_DOUBLE_EQ(json.value("pollPeriodMs").toDouble(), *run.pollPeriodMs);
      EXPECT_EQ(json.value("label").toString(), StepRunHistory::Label(run));
      EXPECT_EQ(json.value("label").toString().contains(QStringLiteral("重复%1次").arg(run.repetitions)), run.repetitions > 1);
      QStringList names;
      for (const QJsonValue& g : json.value("gains").toArray()) names << g.toObject().value("name").toString();
      // Kff sits between Kd and 加速度, and only in a move's list.
      const QStringList expected = run.kind == StepKind::RelativeMove
                                       ? QStringList{"Kp", "Ki", "Kd", "Kff", QStringLiteral("加速度")}
                                       : QStringList{"Kp", "Ki", "Kd", QStringLiteral("加速度")};
      EXPECT_EQ(names, expected);
      const QJsonArray gains = json.value("gains").toArray();
      // Only moves have a feed-forward, and in their list it is the fourth gain, index 3.
      if (run.gains.feedForward) {
        EXPECT_EQ(gains[3].toObject().value("value").toDouble(), run.gains.feedForward->value);
        EXPECT_EQ(gains[3].toObject().value("unwritten").toBool(), run.gains.feedForward->unwritten);
      }
      // One curve point per sample, so no sample is thinned or dropped.
      EXPECT_EQ(static_cast<std::size_t>(json.value("curve").toArray().size()), run.samples.size());
    }
  }
}

// A document edited in one of the ways people and programs edit files.
struct Edit {
  const char* what;
  // Applied to a copy of the original document, never to the original itself.
  std::function<void(QJsonObject&)> change;
  bool keepFingerprintTrue;  // recompute the fingerprint after the edit
  bool altered;              // expected: refused as edited
  const char* says;          // a part of the reason
};

// QJsonObject::value returns a copy, so the array lives in the caller's holder and must be written
// back with insert.
QJsonArray& Parameters(QJsonObject& root, QJsonArray& holder) {
  holder = root.value(QStringLiteral("parameters")).toArray();
  return holder;
}

// Sets the field on every parameter whose key matches; when none matches, the array is reinserted
// unchanged.
void SetParameter(QJsonObject& root, const QString& key, const QString& field, const QJsonValue& value) {
  QJsonArray holder;
  QJsonArray& parameters = Parameters(root, holder);
  for (qsizetype i = 0; i < parameters.size(); ++i) {
    QJsonObject p = parameters[i].toObject();
    if (p.value(QStringLiteral("key")).toString() != key) continue;
    p.insert(field, value);
    parameters[i] = p;
  }
  // Without this write-back, the edits made to the copied array would be lost.
  root.insert(QStringLiteral("parameters"), parameters);
}

// Rebuilds the fingerprint from the edited scheme values, so an edit meant to fail for another
// reason is not refused as tampering first.
std::string RecomputedFingerprint(const QJsonObject& root) {
  std::map<std::string, std::string> byKey;
  for (const QJsonValue& v : root.value(QStringLiteral("parameters")).toArray()) {
    const QJsonObject p = v.toObject();
    if (p.value(QStringLiteral("key")).isString())
      byKey[p.value(QStringLiteral("key")).toString().toStdString()] = p.value(QStringLiteral("schemeValue")).toString().toStdString();
  }
  std::vector<report::KeyValue> entries;
  for (const drive::SchemeKey& key : drive::ParameterTable::SchemeKeys())
    if (Fingerprint::Covers(key.field)) entries.push_back({std::string(key.key), byKey[std::string(key.key)]});
  return Fingerprint::Sha256(Fingerprint::Canonical(entries));
}

TEST(ReportJsonReading, RefusesWhatIsNotAReportAndSaysWhenOneWasEdited) {
  std::mt19937 rng(ReportSeed());
  const SampleReport sample = MakeSampleReport(rng, 1);
  // The unserialised object, so each edit can change fields before the bytes are made.
  const QJsonObject original = ReportJson::Document(sample.content);
  const std::vector<Edit> edits = {
      {"a value changed", [](QJsonObject& r) { SetParameter(r, "最高速度", "schemeValue", "1234567"); }, false, true, "改动"},
      {"the fingerprint changed", [](QJsonObject& r) {
         r.insert("fingerprint", QJsonObject{{"algorithm", "SHA-256"}, {"value", QString(64, QLatin1Char('0'))}});
       }, false, true, "改动"},
      {"no fingerprint", [](QJsonObject& r) { r.remove("fingerprint"); }, false, true, "改动"},
      {"a parameter taken out", [](QJsonObject& r) { SetParameter(r, "加速度", "key", QJsonValue()); }, true, false, "缺少参数“加速度”"},
      {"a key renamed", [](QJsonObject& r) { SetParameter(r, "加速度", "key", "加速"); }, true, false, "缺少参数“加速度”"},
      {"a value that is no number", [](QJsonObject& r) { SetParameter(r, "最高速度", "schemeValue", "abc"); }, true, false, "最高速度=abc"},
      {"a value not as a scheme writes it", [](QJsonObject& r) { SetParameter(r, "加速度", "schemeValue", "+0100"); }, true, false, "写法"},
      {"another kind of file", [](QJsonObject& r) { r.insert("format", "zembra-backup"); }, true, false, "format"},
      {"a later format", [](QJsonObject& r) { r.insert("formatVersion", 2); }, true, false, "formatVersion"},
      {"parameters that are not objects", [](QJsonObject& r) { r.insert("parameters", QJsonArray{1, 2}); }, true, false, "不是对象"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    QJsonObject root = original;
    edit.change(root);
    // Only edits that keep the fingerprint true expect a reason other than 改动; the three tampering
    // edits leave it stale or absent.
    if (edit.keepFingerprintTrue)
      root.insert("fingerprint", QJsonObject{{"algorithm", "SHA-256"}, {"value", QString::fromStdString(RecomputedFingerprint(root))}});
    const report::ReportReading reading = ReportJson::Read(QJsonDocument(root).toJson());
    EXPECT_FALSE(reading.report);
    // altered separates a report that was changed after it was written from one that was never a
    // valid report.
    EXPECT_EQ(reading.altered, edit.altered);
    EXPECT_TRUE(reading.problem.contains(QString::fromUtf8(edit.says))) << reading.problem.toStdString();
  }
  // Empty, truncated, an array, a bare string and a format with nothing else: each is refused with
  // a reason but never called edited.
  for (const char* bytes : {"", "{", "[1,2]", "\"report\"", "{\"format\": \"zembra-report\"}"}) {
    const report::ReportReading reading = ReportJson::Read(bytes);
    EXPECT_FALSE(reading.report) << bytes;
    EXPECT_FALSE(reading.altered) << bytes;
    EXPECT_FALSE(reading.problem.isEmpty()) << bytes;
  }
  // And the original itself is taken.
  EXPECT_TRUE(ReportJson::Read(QJsonDocument(original).toJson()).report);
}

// ---- parameter table ----------------------------------------------------------

TEST(ReportParameterRows, ShowWhatThePageShowsWithStatesAndTheReferenceBeside) {
  const std::uint32_t seed = ReportSeed();
  SCOPED_TRACE(Seeded(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 100; ++round) {
    drive::HeldValues held(RandomSet(rng));
    // HomingSpeed is answered with ERR, so its row must report that state.
    held.SetFromDrive(Field::HomingSpeed, 0, std::string("ERR"));
    // On odd rounds Acceleration is set to 0, below its range, to exercise the out-of-range state.
    if (round % 2) held.Set(Field::Acceleration, 0);  // below its range
    const drive::ParameterSet reference = RandomSet(rng);
    std::vector<report::ParameterFacts> facts;
    for (std::size_t i = 0; i < drive::kFieldCount; ++i)
      facts.push_back({static_cast<report::ParameterSource>(rng() % 3), rng() % 4 == 0});
    const auto rows = report::ParameterRows::Build(held, [&](Field f) { return facts[drive::Index(f)]; },
                                                   round % 5 ? std::optional(reference) : std::nullopt);
    ASSERT_EQ(rows.size(), report::ParameterRows::Listed().size());
    const std::vector<drive::SchemeEntry> entries = drive::SchemeMapping::Entries(held.Values());
    int differing = 0;
    for (const report::ReportParameter& row : rows) {
      SCOPED_TRACE(row.name);
      // Fields that only scheme files hold never get a row.
      EXPECT_FALSE(drive::ParameterTable::Info(row.field).schemeOnly);
      EXPECT_EQ(row.value, held.DisplayText(row.field));
      EXPECT_EQ(row.source, facts[drive::Index(row.field)].source);
      EXPECT_EQ(report::ParameterRows::StateText(row).contains("ERR"), row.answeredErr);
      const bool edit = drive::ParameterTable::Info(row.field).kind == drive::ControlKind::Edit;
      // Only edit controls are range-checked; radio groups and check boxes are never marked out of
      // range.
      EXPECT_EQ(row.outOfRange, edit && !drive::InRange(row.field, held.Values()));
      EXPECT_EQ(report::ParameterRows::StateText(row).contains("超出范围"), row.outOfRange);
      for (const drive::SchemeEntry& e : entries) {
        if (e.field == row.field) {
          EXPECT_EQ(row.schemeValue, e.value);
        }
      }
      // Each key in one row: "运行模式" in the run mode's, not the signal source's.
      const drive::SchemeKey* key = drive::ParameterTable::SchemeKeyOf(row.field);
      // SignalSource shares the 运行模式 key with the run mode, and only the run mode's row shows it.
      EXPECT_EQ(row.key.empty(), key == nullptr || row.field == Field::SignalSource);
      // A reference value appears only when a reference was given and the field has a scheme key.
      EXPECT_EQ(row.referenceValue.has_value(), round % 5 != 0 && key != nullptr);
      if (row.referenceValue) {
        // differs compares the displayed texts, not the raw numbers.
        EXPECT_EQ(row.differs, *row.referenceValue != row.value);
      }
      differing += row.differs ? 1 : 0;
    }
    if (round % 5 == 0) continue;
    const report::ReportReference summary = report::ParameterRows::Summarise("x.qnd", rows);
    // Every scheme field is compared, including those in rows with an empty key.
    EXPECT_EQ(summary.compared, static_cast<int>(drive::SchemeFields().size()));
    EXPECT_EQ(summary.differences, differing);
    // The summary's count must agree with the comparison the page itself uses.
    EXPECT_EQ(static_cast<std::size_t>(differing),
              drive::CompareShown(held, drive::HeldValues(reference), drive::SchemeFields()).size());
  }
  drive::HeldValues node;
  node.Set(Field::NodeType, 0);
  node.Set(Field::NodeNumber, 3);
  // Node type 0 is a software node and shows its number; type 1 below shows none.
  EXPECT_EQ(report::ParameterRows::NodeText(node), QStringLiteral("软件节点 3"));
  node.Set(Field::NodeType, 1);
  EXPECT_EQ(report::ParameterRows::NodeText(node), QStringLiteral("硬件节点"));
}

TEST(ReportDriveState, SaysOnlyWhatTheDriveReported) {
  StatusPanelModel panel;
  const drive::HeldValues held;
  report::ReportDriveState state = report::DriveStateOf(panel, held);
  EXPECT_FALSE(state.statusKnown);
  EXPECT_FALSE(state.alarmsKnown);
  EXPECT_TRUE(state.mode.isEmpty());
  EXPECT_TRUE(state.eeprom.isEmpty());
  EXPECT_FALSE(state.temperature);
  // With no version reported, the model reads 未知 rather than empty.
  EXPECT_EQ(state.model, QStringLiteral("未知"));

  panel.OnVersion(QStringLiteral("QNDX7720,1.00"));
  panel.OnVersion(QStringLiteral("1.00"));  // the special drive: EEPROM from the status word
  panel.OnStatus("130012");
  panel.OnTemperature(-5);
  panel.RefreshTick();
  state = report::DriveStateOf(panel, held);
  EXPECT_TRUE(state.statusKnown);
  EXPECT_EQ(state.mode, QStringLiteral("位置模式"));
  EXPECT_EQ(state.signal, QStringLiteral("步进脉冲信号"));
  EXPECT_EQ(state.enable, QStringLiteral("脱离"));
  EXPECT_EQ(state.eeprom, QStringLiteral("EEPROM正在存储"));
  // No alarms string has arrived yet, so they stay unknown even though the status is known.
  EXPECT_FALSE(state.alarmsKnown);
  EXPECT_EQ(state.temperature, -5);
  EXPECT_EQ(state.firmware, QStringLiteral("1.00"));

  StatusPanelModel ordinary;
  ordinary.OnAlarms("0000010000");
  state = report::DriveStateOf(ordinary, held);
  // An alarms string can set the EEPROM state even when no status word came.
  EXPECT_EQ(state.eeprom, QStringLiteral("EEPROM数据错误"));
  EXPECT_TRUE(state.alarmsKnown);
  // That bit becomes the EEPROM state and is not repeated in the alarm list.
  EXPECT_TRUE(state.alarms.isEmpty());
}

// ---- pagination ---------------------------------------------------------------

TEST(ReportPageLayout, KeepsOrderRepeatsTableHeadersAndKeepsTitlesWithTheirText) {
  const std::uint32_t seed = ReportSeed();
  SCOPED_TRACE(Seeded(seed));
  std::mt19937 rng(seed);
  // Page height 1000; one block in ten below may be drawn up to 1200, taller than a page.
  const double page = 1000;
  for (int round = 0; round < 300; ++round) {
    std::vector<report::LayoutBlock> blocks;
    int header = -1;
    const int count = std::uniform_int_distribution<int>(1, 120)(rng);
    for (int i = 0; i < count; ++i) {
      report::LayoutBlock b;
      b.height = std::uniform_real_distribution<double>(5, rng() % 10 == 0 ? 1200 : 160)(rng);
      const int kind = static_cast<int>(rng() % 6);
      if (kind == 0) {  // a title, kept with what follows
        b.keepWithNext = true;
        b.breakBefore = rng() % 8 == 0;
        // A title ends the table above, so the blocks after it are no longer rows.
        header = -1;
      } else if (kind == 1) {  // a table's header
        header = i;
        b.keepWithNext = true;
        b.header = i;
        // Headers are capped at 60 and rows at 200, so a header and one of its rows always fit on
        // one page.
        b.height = std::min(b.height, 60.0);
      } else if (header >= 0) {  // a row of the table above
        b.header = header;
        b.height = std::min(b.height, 200.0);
      }
      blocks.push_back(b);
    }
    const auto pages = report::PageLayout::Paginate(blocks, page);
    auto height = [&blocks](int i) { return blocks[static_cast<std::size_t>(i)].height; };
    // A header is a block whose header index is itself; a row points to an earlier block.
    auto isRow = [&blocks](int i) { return blocks[static_cast<std::size_t>(i)].header >= 0 && blocks[static_cast<std::size_t>(i)].header != i; };
    // What must share a page with block i: it and the blocks it keeps
    // with, and its header when it is a row.
    auto chain = [&](int i) {
      // A row must bring its header's height, because a repeated header precedes it on a new page.
      double h = isRow(i) ? height(blocks[static_cast<std::size_t>(i)].header) : 0;
      for (int j = i; j < count; ++j) {
        h += height(j);
        if (!blocks[static_cast<std::size_t>(j)].keepWithNext) break;
      }
      return h;
    };
    // Index of the next block expected, counting only blocks that are not repeated headers.
    int next = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      ASSERT_FALSE(pages[p].empty());
      double top = 0;
      for (std::size_t k = 0; k < pages[p].size(); ++k) {
        const report::PlacedBlock& placed = pages[p][k];
        const report::LayoutBlock& b = blocks[static_cast<std::size_t>(placed.block)];
        // Blocks are stacked with no gaps: each top is the sum of the heights above it.
        EXPECT_DOUBLE_EQ(placed.top, top);
        top += b.height;
        if (placed.repeated) {
          // A header again, at the top, above a row of its own table.
          EXPECT_EQ(k, 0u);
          // A repeated header must never be the last block on a page.
          ASSERT_LT(k + 1, pages[p].size());
          EXPECT_EQ(blocks[static_cast<std::size_t>(pages[p][k + 1].block)].header, placed.block);
          continue;
        }
        EXPECT_EQ(placed.block, next++);  // every block once, in order
        // A break-before block must start its page, except the first block, which starts one
        // anyway.
        if (b.breakBefore && placed.block > 0) {
          EXPECT_EQ(k, 0u);
        }
        if (k == 0 && isRow(placed.block)) ADD_FAILURE() << "a row starts page " << p << " without its header";
        // Only a block alone on its page (its header above it) may run over.
        const bool alone = k == 0 || (k == 1 && pages[p][0].repeated);
        if (!alone) {
          // A small tolerance for rounding in the summed heights.
          EXPECT_LE(top, page + 1e-9);
        }
      }
      // A block kept with the next ends a page only when the two (and
      // whatever they keep with) could not share a fresh one.
      const report::PlacedBlock& last = pages[p].back();
      // (A block that always starts a page ends any keeping.)
      if (blocks[static_cast<std::size_t>(last.block)].keepWithNext && !last.repeated && last.block + 1 < count &&
          !blocks[static_cast<std::size_t>(last.block) + 1].breakBefore) {
        // Ending a page here is allowed only if the chain from this block is taller than a whole
        // page.
        EXPECT_GT(chain(last.block), page) << "page " << p;
      }
    }
    // Every block was placed exactly once.
    EXPECT_EQ(next, count);
  }
}

// ---- axes ---------------------------------------------------------------------

bool RoundStep(double step) {
  // Accepts 1, 2 or 5 times a power of ten: 0.2 gives power 0.1 and factor 2, which is round,
  // while 0.25 gives factor 2.5, which is not. The 1e-9 keeps log10 of 1000 from flooring to 2.
  const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  const double factor = step / power;
  return std::abs(factor - 1) < 1e-6 || std::abs(factor - 2) < 1e-6 || std::abs(factor - 5) < 1e-6;
}

TEST(ReportPlotAxis, HoldsTheDataOnRoundTicksWithTheFewestIntervalsAllowed) {
  const std::uint32_t seed = ReportSeed();
  SCOPED_TRACE(Seeded(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 5000; ++round) {
    // Scales from 1e-3 to 1e9 test the axis over twelve decades.
    const double scale = std::pow(10.0, std::uniform_int_distribution<int>(-3, 9)(rng));
    double low = std::uniform_real_distribution<double>(-1, 1)(rng) * scale;
    // Every tenth round has high equal to low, a range of zero width.
    double high = low + std::uniform_real_distribution<double>(0, 2)(rng) * scale * (round % 10 == 0 ? 0 : 1);
    const int ticks = std::uniform_int_distribution<int>(2, 12)(rng);
    const report::NiceAxis axis = report::NiceAxis::Around(low, high, ticks);
    SCOPED_TRACE(std::to_string(low) + " .. " + std::to_string(high));
    // The tolerance is relative to the value, so it scales with the data.
    EXPECT_LE(axis.min, low + std::abs(low) * 1e-12);
    EXPECT_GE(axis.max, high - std::abs(high) * 1e-12);
    EXPECT_GT(axis.max, axis.min);
    EXPECT_TRUE(RoundStep(axis.step)) << axis.step;
    // Never more intervals than the tick count allows.
    EXPECT_LE(axis.Intervals(), ticks);
    // The minimum falls on a tick: it is a whole multiple of the step.
    EXPECT_NEAR(axis.min / axis.step, std::round(axis.min / axis.step), 1e-6);
    // One interval of slack at each end at most.
    if (high > low) {
      // A zero-width range is skipped, since any axis around it is wider than the data.
      EXPECT_LT(axis.max - axis.min, high - low + 2 * axis.step + 1e-9 * scale);
    }
  }
}

// ---- character maps -------------------------------------------------------------

TEST(ReportToUnicodeRepair, ChangesOnlyDestinationCodesInsideCharacterMaps) {
  // Destination codes to replace, each mapped to the code written in its place.
  const report::ToUnicodeRepair::Replacements replacements = {{0x2FBC, 0x9AD8}, {0x0009, 0x0020}, {0x2EDA, 0x9875}};
  // The first line names bfrange outside begincmap and must stay as it is.
  const QByteArray before =
      "stream beginbfrange <2FBC> <2FBC> <2FBC> endbfrange endstream\n"  // not in a character map
      "begincmap\n"
      "3 beginbfrange\n"
      "<0000> <0000> <0000>\n"
      "<2FBC> <2FBC> <2FBC>\n"
      "<0001> <0005> [<8C03> <2FBC> <0009> <2eda> <D83DDE00>]\n"
      "<0010> <0012> <2FBC>\n"
      "endbfrange\n"
      "2 beginbfchar\n"
      "<2FBC> <2FBC>\n"
      "<0020> <0009>\n"
      "endbfchar\n"
      "endcmap\n";
  const QByteArray expected =
      "stream beginbfrange <2FBC> <2FBC> <2FBC> endbfrange endstream\n"
      "begincmap\n"
      "3 beginbfrange\n"
      "<0000> <0000> <0000>\n"
      "<2FBC> <2FBC> <9AD8>\n"
      "<0001> <0005> [<8C03> <9AD8> <0020> <9875> <D83DDE00>]\n"
      "<0010> <0012> <2FBC>\n"  // a range counting up from its destination stays
      "endbfrange\n"
      "2 beginbfchar\n"
      "<2FBC> <9AD8>\n"
      "<0020> <0020>\n"
      "endbfchar\n"
      "endcmap\n";
  QByteArray pdf = before;
  // Six replacements: the single-code range, three array entries (2FBC, 0009 and lowercase 2eda),
  // and both bfchar destinations; source codes and the eight-digit entry stay.
  EXPECT_EQ(report::ToUnicodeRepair::Repair(pdf, replacements), 6);
  EXPECT_EQ(pdf, expected);
  // Each replacement has the same width as the code it replaces, so byte offsets elsewhere in the
  // PDF stay valid.
  EXPECT_EQ(pdf.size(), before.size());
  // A second pass finds nothing, so repairing twice changes nothing.
  EXPECT_EQ(report::ToUnicodeRepair::Repair(pdf, replacements), 0);  // nothing left to repair
}

}  // namespace
}  // namespace zembra::test
