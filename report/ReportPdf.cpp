/*
 * Turns a ReportContent into PDF bytes in two passes. The section functions feed a Sheet, which
 * measures every heading, text line, pair line, table row, plot and legend entry on the writer's
 * own device and stores it as a Block. A Block holds its height, its layout flags and a drawing
 * lambda that runs later. Paint hands only the heights and flags to PageLayout::Paginate, then
 * replays each block's lambda at the position Paginate chose. The footer needs the page total, so
 * it is drawn only after pagination. Render passes the finished bytes through ToUnicodeRepair with
 * a character map worked out once per process.
 */
#include "report/ReportPdf.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <algorithm>
#include <functional>
#include <map>

#include "report/PageLayout.h"
#include "report/ParameterRows.h"
#include "report/RunPlot.h"
#include "report/TimeText.h"
#include "report/ToUnicodeRepair.h"

namespace zembra::report {
namespace {

// Device units per inch set on the writer; Mm converts with it, so 25.4 mm become 300 units.
constexpr int kDpi = 300;
constexpr double kPageWidthMm = 210;
constexpr double kPageHeightMm = 297;
constexpr double kMarginMm = 18;
constexpr double kTopMm = 16;
// Footer puts its 6 mm box from 5 to 11 mm below the body, that is 284 to 290 mm down the 297 mm
// page.
constexpr double kFooterMm = 12;  // below the body, inside the bottom margin

const QColor kText(0x1A, 0x1A, 0x1A);
const QColor kMuted(0x66, 0x66, 0x66);
const QColor kRule(0xB0, 0xB0, 0xB0);
const QColor kHeaderFill(0xE4, 0xEA, 0xF2);
const QColor kStripe(0xF5, 0xF5, 0xF5);
const QColor kDiffers(0xFD, 0xE7, 0xE4);
const QColor kUnwritten(0x1F, 0x4E, 0x9B);
const QColor kNotRead(0x8A, 0x5A, 0x00);
const QColor kProblem(0xB0, 0x00, 0x20);

// Converts the content's UTF-8 std::string fields (names, values, units, fingerprint) to QString.
QString U(const std::string& utf8) { return QString::fromStdString(utf8); }

// Every other row of a table lightly shaded.
QColor Stripe(std::size_t index) { return index % 2 == 1 ? kStripe : QColor(Qt::white); }

QString DateTimeText(const QDateTime& time) { return ReadableTime(time); }

// How a cell is drawn.
struct CellStyle {
  // Cells with no entry in TableRow::styles get this default: kText and regular weight.
  QColor colour = kText;
  bool bold = false;
};

struct TableRow {
  QStringList cells;
  std::vector<CellStyle> styles;  // per cell; missing ones plain
  // Painted behind the whole row before any cell text.
  QColor fill = Qt::white;
};

struct Table {
  // One width in millimetres per column; cell i of every row, the header included, is measured and
  // drawn with widthsMm[i], so no row may have more cells than there are widths.
  std::vector<double> widthsMm;
  QStringList header;
  std::vector<TableRow> rows;
};

using Draw = std::function<void(QPainter&, const QRectF&)>;

// Pairs what pagination sees (layout) with what is painted afterwards (draw); draw always gets a
// rect of the full body width and exactly layout.height tall.
struct Block {
  LayoutBlock layout;
  Draw draw;
};

// The page's geometry and fonts on the writer's device, and the blocks
// the report is made of.
class Sheet {
 public:
  // Every text font except the mono one is copied from m_body, so all share its family and
  // no-shaping strategy and differ only in size and weight. All measuring below uses m_device, so
  // heights match the 300 dpi drawing.
  explicit Sheet(QPaintDevice* device) : m_device(device) {
    m_body = QFont(ReportPdf::kFontFamily);
    // Latin text needs no shaping; with it the font swaps digits after
    // capitals for glyphs no character maps to, and "QNDX7720" reads as
    // "QNDX" in every PDF reader's text.
    m_body.setStyleStrategy(QFont::PreferNoShaping);
    m_body.setPointSizeF(9.5);
    m_small = m_body;
    m_small.setPointSizeF(8);
    m_table = m_body;
    m_table.setPointSizeF(8.5);
    m_tableBold = m_table;
    m_tableBold.setBold(true);
    m_section = m_body;
    m_section.setPointSizeF(12.5);
    m_section.setBold(true);
    m_title = m_body;
    m_title.setPointSizeF(20);
    m_title.setBold(true);
    m_mono = QFont(ReportPdf::kMonoFamily);
    m_mono.setStyleStrategy(QFont::PreferNoShaping);
    m_mono.setPointSizeF(9);
  }

  // Example: Mm(18) = 18 * 300 / 25.4 ≈ 212.6 units. The body is 174 mm wide (≈ 2055 units) and
  // 263 mm tall; BodyHeight is the height Paginate fills on each page.
  double Mm(double mm) const { return mm * kDpi / 25.4; }
  double BodyWidth() const { return Mm(kPageWidthMm - 2 * kMarginMm); }
  double BodyHeight() const { return Mm(kPageHeightMm - kTopMm - kMarginMm); }
  QRectF Body() const { return QRectF(Mm(kMarginMm), Mm(kTopMm), BodyWidth(), BodyHeight()); }

  const QFont& BodyFont() const { return m_body; }
  const QFont& SmallFont() const { return m_small; }
  const QFont& MonoFont() const { return m_mono; }

  // Blocks stay in the order they were added; Paint looks them up by PlacedBlock::block, an index
  // into this vector.
  std::vector<Block>& Blocks() { return m_blocks; }
  // The block added last never ends a page while it and the next fit on one.
  void KeepWithNext() { m_blocks.back().layout.keepWithNext = true; }

  // A gap: a block with height only and a lambda that draws nothing.
  void Space(double mm) { Add(Mm(mm), false, [](QPainter&, const QRectF&) {}); }

  void Title(const QString& text) {
    // Two millimetres are left under the title. The block is kept with the next one, so the title
    // never closes a page on its own.
    const double h = Height(m_title, text) + Mm(2);
    Add(h, true, [this, text](QPainter& p, const QRectF& r) {
      p.setFont(m_title);
      p.setPen(kText);
      p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
    });
  }

  void Section(const QString& text, bool newPage = false) {
    // The height reserves 5 mm above the text and 2.5 mm below it; the rule is drawn 1 mm above
    // the block's bottom, inside that lower gap.
    const double h = Mm(5) + Height(m_section, text) + Mm(2.5);
    Block& b = Add(h, true, [this, text](QPainter& p, const QRectF& r) {
      p.setFont(m_section);
      p.setPen(kText);
      const QRectF textRect = r.adjusted(0, Mm(5), 0, -Mm(2.5));
      p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
      p.setPen(QPen(kRule, Mm(0.3)));
      p.drawLine(QPointF(r.left(), r.bottom() - Mm(1)), QPointF(r.right(), r.bottom() - Mm(1)));
    });
    // Set through the reference Add returned. Add's reference stays valid only until the next
    // push_back, so flags must be set before any other block is added.
    b.layout.breakBefore = newPage;
  }

  // Wrapped text, broken between lines across pages.
  void Paragraph(const QString& text, const QFont& font, QColor colour = kText) {
    // Each wrapped line becomes its own block, one lineSpacing tall and not kept with the next, so
    // a page may break between any two lines. WrapLines returns at least one line, so even empty
    // text takes one line.
    const QFontMetricsF fm(font, m_device);
    const double lineHeight = fm.lineSpacing();
    for (const QString& line : WrapLines(text, font, BodyWidth())) {
      Add(lineHeight, false, [font, colour, line](QPainter& p, const QRectF& r) {
        p.setFont(font);
        p.setPen(colour);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, line);
      });
    }
  }

  // Pairs of "label" and "value", `columns` pairs to a line.
  void Pairs(const std::vector<std::pair<QString, QString>>& pairs, int columns) {
    // Example with columns = 2: each column is 87 mm, the label takes 24 mm and the value wraps in
    // 61 mm after a 2 mm gap. Eleven pairs make six lines, and the last line holds one pair.
    const double columnWidth = BodyWidth() / columns;
    const double labelWidth = Mm(24);
    for (std::size_t first = 0; first < pairs.size(); first += static_cast<std::size_t>(columns)) {
      std::vector<std::pair<QString, QString>> line(pairs.begin() + static_cast<std::ptrdiff_t>(first),
                                                    pairs.begin() + static_cast<std::ptrdiff_t>(std::min(pairs.size(), first + columns)));
      double h = 0;
      // The line is as tall as its tallest wrapped value. Labels are not measured; they are drawn
      // without wrapping in the 24 mm column.
      for (const auto& [label, value] : line) h = std::max(h, CellHeight(m_body, value, columnWidth - labelWidth - Mm(2)));
      // The slice is captured by value because the lambda runs after Pairs has returned.
      Add(h + Mm(1.2), false, [this, line, columnWidth, labelWidth](QPainter& p, const QRectF& r) {
        for (std::size_t i = 0; i < line.size(); ++i) {
          const double x = r.left() + static_cast<double>(i) * columnWidth;
          p.setFont(m_body);
          p.setPen(kMuted);
          p.drawText(QRectF(x, r.top(), labelWidth, r.height()), Qt::AlignLeft | Qt::AlignTop, line[i].first);
          p.setPen(kText);
          p.drawText(QRectF(x + labelWidth, r.top(), columnWidth - labelWidth - Mm(2), r.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line[i].second);
        }
      });
    }
  }

  void AddTable(const Table& table) {
    // The index the header block is about to take. The header and every row store it in
    // layout.header, which ties each row to its header during pagination.
    const int header = static_cast<int>(m_blocks.size());
    // Every header cell is bold in kText on the header fill, whatever the table's rows use.
    const TableRow headerRow{table.header, std::vector<CellStyle>(static_cast<std::size_t>(table.header.size()), {kText, true}),
                             kHeaderFill};
    // The header is kept with the next block, so it never ends a page without its first row.
    Block& h = Add(RowHeight(table, headerRow), true, RowPainter(table, headerRow));
    h.layout.header = header;
    for (const TableRow& row : table.rows) {
      Block& b = Add(RowHeight(table, row), false, RowPainter(table, row));
      b.layout.header = header;
    }
  }

  void Plot(std::vector<const ReportRun*> runs) {
    // The plot has a fixed 82 mm height. The lambda copies the pointer vector, so the ReportRun
    // objects it points to must outlive Paint.
    Add(Mm(82), false, [this, runs](QPainter& p, const QRectF& r) { RunPlot::Draw(p, r, runs, Mm(1), m_small); });
  }

  void Legend(const std::vector<const ReportRun*>& runs) {
    const double swatch = Mm(6);
    for (const ReportRun* run : runs) {
      // One block per run: the label wrapped beside a 6 mm swatch column, plus 0.8 mm.
      const double h = CellHeight(m_small, run->label, BodyWidth() - swatch - Mm(2)) + Mm(0.8);
      const QColor colour = run->colour;
      const QString label = run->label;
      Add(h, false, [this, colour, label, swatch](QPainter& p, const QRectF& r) {
        p.setPen(QPen(colour, Mm(0.8)));
        // The swatch is a 4.5 mm line (6 mm less 1.5 mm), set at 60 % of the small font's ascent
        // below the top, level with the first text line.
        const double y = r.top() + QFontMetricsF(m_small, m_device).ascent() * 0.6;
        p.drawLine(QPointF(r.left(), y), QPointF(r.left() + swatch - Mm(1.5), y));
        p.setFont(m_small);
        p.setPen(kText);
        p.drawText(r.adjusted(swatch, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label);
      });
    }
  }

  void Signatures() {
    // Three 58 mm columns fill the 174 mm body width. The table has a header and no rows.
    Table table{{58, 58, 58}, {QStringLiteral("调试人员"), QStringLiteral("验收人员"), QStringLiteral("日期")}, {}};
    AddTable(table);
    // A 24 mm block of three empty boxes under the header, one per column, left blank for
    // handwriting.
    Add(Mm(24), false, [this](QPainter& p, const QRectF& r) {
      p.setPen(QPen(kRule, Mm(0.25)));
      const double w = r.width() / 3;
      for (int i = 0; i < 3; ++i) p.drawRect(QRectF(r.left() + i * w, r.top(), w, r.height()));
    });
  }

  QFontMetricsF Metrics(const QFont& font) const { return QFontMetricsF(font, m_device); }

 private:
  // Appends the block and returns a reference to the stored copy; the next Add may move the vector
  // and invalidate it.
  Block& Add(double height, bool keepWithNext, Draw draw) {
    Block block;
    block.layout.height = height;
    block.layout.keepWithNext = keepWithNext;
    block.draw = std::move(draw);
    m_blocks.push_back(std::move(block));
    return m_blocks.back();
  }

  double Height(const QFont& font, const QString& text) const {
    // Wraps at the full body width; only titles and headings are measured this way.
    return QFontMetricsF(font, m_device).boundingRect(QRectF(0, 0, BodyWidth(), 1e6), Qt::TextWordWrap, text).height();
  }
  double CellHeight(const QFont& font, const QString& text, double width) const {
    const QFontMetricsF fm(font, m_device);
    // At least one font line tall, so an empty cell still gets a full line's height.
    return std::max(fm.height(), fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height());
  }

  // Broken between characters, as Chinese is; a closing mark never
  // starts a line, it takes the character before it along.
  QStringList WrapLines(const QString& text, const QFont& font, double width) const {
    // Chinese and ASCII closing punctuation.
    static const QString kClosing = QStringLiteral("，。、；：？！）》」』”’,.;:?!)");
    const QFontMetricsF fm(font, m_device);
    QStringList lines;
    QString line;
    for (QChar c : text) {
      // The line.size() > 1 guard keeps a single character wider than the width on its own line
      // instead of emitting empty lines. Example: the width fits "ABC" and the next c is "，": keep
      // is 2, so "AB" is emitted, "C" is carried over, and the line goes on as "C，".
      if (fm.horizontalAdvance(line + c) > width && line.size() > 1) {
        const qsizetype keep = kClosing.contains(c) ? line.size() - 1 : line.size();
        lines << line.left(keep);
        line = line.mid(keep);
      }
      line += c;
    }
    // Text that ends exactly at a break adds nothing; empty text still yields one empty line.
    if (!line.isEmpty() || lines.isEmpty()) lines << line;
    return lines;
  }

  double RowHeight(const Table& table, const TableRow& row) const {
    double h = 0;
    for (qsizetype i = 0; i < row.cells.size(); ++i) {
      const bool bold = static_cast<std::size_t>(i) < row.styles.size() && row.styles[static_cast<std::size_t>(i)].bold;
      // Cells are measured at their width less 2.4 mm (1.2 mm padding each side), in the same bold
      // or regular font RowPainter will use; the 1.8 mm added below matches its 0.9 mm top and
      // bottom insets.
      h = std::max(h, CellHeight(bold ? m_tableBold : m_table, row.cells[i], Mm(table.widthsMm[static_cast<std::size_t>(i)] - 2.4)));
    }
    return h + Mm(1.8);
  }

  Draw RowPainter(const Table& table, const TableRow& row) {
    // Table and row are copied into the lambda because the block is drawn after the caller's Table
    // is gone; RunTable, for one, returns a temporary.
    return [this, table, row](QPainter& p, const QRectF& r) {
      p.fillRect(r, row.fill);
      double x = r.left();
      for (qsizetype i = 0; i < row.cells.size(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        const double w = Mm(table.widthsMm[index]);
        const CellStyle style = index < row.styles.size() ? row.styles[index] : CellStyle{};
        p.setFont(style.bold ? m_tableBold : m_table);
        p.setPen(style.colour);
        p.drawText(QRectF(x + Mm(1.2), r.top() + Mm(0.9), w - Mm(2.4), r.height() - Mm(1.8)),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, row.cells[i]);
        x += w;
      }
      p.setPen(QPen(kRule, Mm(0.15)));
      p.drawLine(r.bottomLeft(), r.bottomRight());
    };
  }

  // Used only for font metrics; Sheet does not own it.
  QPaintDevice* m_device;
  QFont m_body, m_small, m_table, m_tableBold, m_section, m_title, m_mono;
  std::vector<Block> m_blocks;
};

// ---- sections ----------------------------------------------------------------

void HeaderSection(Sheet& s, const ReportContent& c) {
  s.Title(c.header.title);
  const ReportHeader& h = c.header;
  // Four pairs, two to a line. An empty port and a baud rate of zero or below get placeholder
  // text.
  s.Pairs({{QStringLiteral("生成时间"), DateTimeText(h.created)},
           {QStringLiteral("程序版本"), QStringLiteral("Zembra %1").arg(h.programVersion)},
           {QStringLiteral("端口"), h.port.isEmpty() ? QStringLiteral("未打开") : h.port},
           {QStringLiteral("波特率"), h.baud > 0 ? QString::number(h.baud) : QStringLiteral("未知")}},
          2);
}

// Returns `none` for empty text; the sections use it for values the drive or program did not
// supply.
QString Or(const QString& text, const QString& none) { return text.isEmpty() ? none : text; }

void DriveSection(Sheet& s, const ReportDriveState& d) {
  s.Section(QStringLiteral("驱动器"));
  const QString unknown = QStringLiteral("未知");
  const QString noReply = QStringLiteral("驱动器未报告");
  // Three cases: alarms unknown gives the no-reply text, a known but empty list gives its own
  // word, and otherwise the alarms are joined.
  QString alarms = !d.alarmsKnown ? noReply : (d.alarms.isEmpty() ? QStringLiteral("无") : d.alarms.join(QStringLiteral("、")));
  s.Pairs({{QStringLiteral("型号"), Or(d.model, unknown)},
           {QStringLiteral("软件版本"), Or(d.firmware, unknown)},
           {QStringLiteral("节点"), Or(d.node, unknown)},
           {QStringLiteral("温度"), d.temperature ? QStringLiteral("%1 ℃").arg(*d.temperature) : noReply},
           {QStringLiteral("控制模式"), Or(d.mode, noReply)},
           {QStringLiteral("信号源"), Or(d.signal, noReply)},
           {QStringLiteral("方向"), Or(d.direction, noReply)},
           {QStringLiteral("运动状态"), Or(d.motion, noReply)},
           {QStringLiteral("使能"), Or(d.enable, noReply)},
           {QStringLiteral("EEPROM"), Or(d.eeprom, noReply)},
           {QStringLiteral("报警"), alarms}},
          2);
}

CellStyle StateStyle(const ReportParameter& p) {
  // The cases are checked in order: an ERR reply or an out-of-range value outranks the source
  // colours. Any other source keeps the default style.
  if (p.answeredErr || p.outOfRange) return {kProblem, true};
  if (p.source == ParameterSource::Unwritten) return {kUnwritten, false};
  if (p.source == ParameterSource::NotRead) return {kNotRead, false};
  return {};
}

// The name; below it the page's caption where that reads otherwise.
QString NameCell(const ReportParameter& p) {
  // The caption gets a second line only when it differs from the name.
  if (p.caption == p.name) return U(p.name);
  return QStringLiteral("%1\n页面：%2").arg(U(p.name), U(p.caption));
}

QString ReferenceCell(const ReportParameter& p) {
  // A dash when there is no reference value; a "≠ " prefix when the value differs from it.
  if (!p.referenceValue) return QStringLiteral("—");
  return (p.differs ? QStringLiteral("≠ ") : QString()) + U(*p.referenceValue);
}

TableRow ParameterRow(const ReportParameter& p, bool withReference, std::size_t index) {
  TableRow row;
  row.cells << NameCell(p) << U(p.value);
  if (withReference) row.cells << ReferenceCell(p);
  row.cells << U(p.unit) << (p.range.empty() ? QStringLiteral("—") : U(p.range)) << ParameterRows::StateText(p);
  // Style indices follow the cell order: 1 is the value, 2 is the reference cell (only with a
  // reference), and back() is the state.
  row.styles.assign(static_cast<std::size_t>(row.cells.size()), CellStyle{});
  row.styles[1].bold = p.differs;
  if (withReference && p.differs) row.styles[2] = {kProblem, true};
  row.styles.back() = StateStyle(p);
  // A differing row's fill replaces the stripe, so such rows stand out whatever their index.
  row.fill = p.differs ? kDiffers : Stripe(index);
  return row;
}

void ParameterSection(Sheet& s, const ReportContent& c) {
  s.Section(QStringLiteral("参数"));
  const bool withReference = c.reference.has_value();
  if (withReference) {
    s.Paragraph(QStringLiteral("参照方案：%1（已比较 %2 项，%3 项不同，以“≠”标出）")
                    .arg(c.reference->file)
                    .arg(c.reference->compared)
                    .arg(c.reference->differences),
                s.BodyFont());
  }
  s.Paragraph(QStringLiteral("状态：已读取 = 从驱动器读取且未改动；未读取 = 未从本驱动器读到；未写入 = 已输入或从方案加载、尚未写入驱动器。"),
              s.SmallFont(), kMuted);
  s.Space(1.5);
  Table table;
  if (withReference) {
    // 42+26+26+14+33+33 and 48+32+16+42+36 both add up to 174 mm, the body width.
    table.widthsMm = {42, 26, 26, 14, 33, 33};
    table.header = {QStringLiteral("参数"), QStringLiteral("值"), QStringLiteral("方案值"), QStringLiteral("单位"),
                    QStringLiteral("范围"), QStringLiteral("状态")};
  } else {
    table.widthsMm = {48, 32, 16, 42, 36};
    table.header = {QStringLiteral("参数"), QStringLiteral("值"), QStringLiteral("单位"), QStringLiteral("范围"),
                    QStringLiteral("状态")};
  }
  // The index drives the stripe, so shading alternates by parameter position.
  for (std::size_t i = 0; i < c.parameters.size(); ++i) table.rows.push_back(ParameterRow(c.parameters[i], withReference, i));
  s.AddTable(table);
}

QString VerificationText(const ReportVerification& v) {
  // Each of the three outcomes returns from inside the switch; the empty string after it is
  // reached only for any other value.
  switch (v.outcome) {
    case ReportVerification::Outcome::Passed:
      return QStringLiteral("通过：%1/%2").arg(v.verified).arg(v.checked);
    case ReportVerification::Outcome::Failed: {
      QStringList parts{QStringLiteral("未通过：%1/%2 与写入的一致").arg(v.verified).arg(v.checked)};
      for (const ReportVerifiedDifference& d : v.differences)
        parts << QStringLiteral("%1 写入 %2，驱动器中为 %3").arg(d.name, d.written, d.drive);
      if (!v.unread.isEmpty()) parts << QStringLiteral("未能读回：%1").arg(v.unread.join(QStringLiteral("、")));
      return parts.join(QStringLiteral("；"));
    }
    case ReportVerification::Outcome::NotPossible:
      return Or(v.note, QStringLiteral("未能校验"));
  }
  return {};
}

void WriteSection(Sheet& s, const std::optional<ReportLastWrite>& w) {
  s.Section(QStringLiteral("最近一次写入"));
  // With no write, the section is one sentence.
  if (!w) {
    s.Paragraph(QStringLiteral("本次没有向驱动器写入参数。"), s.BodyFont());
    return;
  }
  std::vector<std::pair<QString, QString>> pairs{
      {QStringLiteral("时间"), DateTimeText(w->finished)},
      {QStringLiteral("写入参数"), QStringLiteral("%1 个（%2/%3 条命令已发出）").arg(w->parameters).arg(w->commandsSent).arg(w->commandsTotal)},
      {QStringLiteral("结果"), w->whole ? QStringLiteral("完整写入") : QStringLiteral("未完整写入")}};
  // Optional lines are added only when their list is non-empty or their flag is set. Verification
  // and EEPROM lines always appear, and Pairs(…, 1) puts each pair on its own line.
  if (!w->notSent.isEmpty()) pairs.push_back({QStringLiteral("未发出"), w->notSent.join(QStringLiteral("、"))});
  if (!w->refused.isEmpty()) pairs.push_back({QStringLiteral("驱动器回复ERR"), w->refused.join(QStringLiteral("、"))});
  if (w->baudChanged) pairs.push_back({QStringLiteral("波特率"), QStringLiteral("已更改")});
  pairs.push_back({QStringLiteral("写入后校验"), w->verification ? VerificationText(*w->verification) : QStringLiteral("未进行")});
  pairs.push_back({QStringLiteral("EEPROM"), w->storedInEeprom ? QStringLiteral("已于 %1 保存至EEPROM").arg(DateTimeText(*w->storedInEeprom))
                                                           : QStringLiteral("写入后尚未保存至EEPROM")});
  s.Pairs(pairs, 1);
}

QString GainText(const ReportGain& gain) {
  // Ten significant digits in 'g' form; the suffix marks a gain not yet written.
  return QString::number(gain.value, 'g', 10) + (gain.unwritten ? QStringLiteral("(未写入)") : QString());
}

bool AnyRepeated(const std::vector<const ReportRun*>& runs) {
  return std::any_of(runs.begin(), runs.end(), [](const ReportRun* run) { return run->repetitions > 1; });
}

// "8次 0.52ms": how often a run repeated and the sample period that gave.
QString RepetitionCell(const ReportRun& run) {
  QString text = QStringLiteral("%1次").arg(run.repetitions);
  if (run.repetitions > 1 && run.effectivePeriodMs)
    text += QStringLiteral(" %1ms").arg(QString::number(*run.effectivePeriodMs, 'f', 2));
  return text;
}

// The columns: the run, its amplitude, the first run's gains and figures
// (every run of a kind has the same), and repetitions with the effective
// sample period where any run repeated.
Table RunColumns(const std::vector<const ReportRun*>& runs) {
  // Needs a non-empty group: the gain and figure headers come from runs.front().
  Table table;
  table.header << QStringLiteral("运行") << QStringLiteral("幅值");
  for (const ReportGain& g : runs.front()->gains) table.header << g.name;
  for (const ReportFigure& f : runs.front()->figures) table.header << f.name;
  if (AnyRepeated(runs)) table.header << QStringLiteral("重复/等效周期");
  // Example: 2 gains, 2 figures and the repeat column make 7 headers, so each column after the
  // first two gets (174 - 28) / 5 = 29.2 mm, next to 12 mm and 16 mm.
  const double rest = (kPageWidthMm - 2 * kMarginMm - 28) / static_cast<double>(table.header.size() - 2);
  table.widthsMm = {12, 16};
  table.widthsMm.resize(static_cast<std::size_t>(table.header.size()), rest);
  return table;
}

TableRow RunRow(const ReportRun& run, bool repeated, qsizetype columns, std::size_t index) {
  TableRow row;
  row.cells << QStringLiteral("#%1").arg(run.number) << QStringLiteral("%1 %2").arg(run.amplitude).arg(run.unit);
  for (const ReportGain& g : run.gains) row.cells << GainText(g);
  for (const ReportFigure& f : run.figures) row.cells << f.text;
  if (repeated) row.cells << RepetitionCell(run);
  while (row.cells.size() < columns) row.cells << QString();
  // Rows are padded with empty cells and cut to the header's column count, so a run with more or
  // fewer gains or figures than the first still lines up with the widths.
  row.cells = row.cells.first(columns);
  row.styles.assign(static_cast<std::size_t>(row.cells.size()), CellStyle{});
  // The run-number cell takes the run's colour in bold, matching its curve and legend line.
  row.styles[0] = {run.colour, true};
  row.fill = Stripe(index);
  return row;
}

Table RunTable(const std::vector<const ReportRun*>& runs) {
  Table table = RunColumns(runs);
  // Worked out over the whole group, so every row has the repetition cell exactly when the header
  // has its column.
  const bool repeated = AnyRepeated(runs);
  for (std::size_t i = 0; i < runs.size(); ++i) table.rows.push_back(RunRow(*runs[i], repeated, table.header.size(), i));
  return table;
}

void RunsSection(Sheet& s, const std::vector<ReportRun>& runs) {
  s.Section(QStringLiteral("阶跃测试"));
  if (runs.empty()) {
    s.Paragraph(QStringLiteral("没有保留的阶跃测试。"), s.BodyFont());
    return;
  }
  // The map groups runs by kind. `order` keeps the order in which kinds first appear, so groups
  // follow the input rather than the map's sorted keys.
  std::map<QString, std::vector<const ReportRun*>> byKind;
  QStringList order;
  for (const ReportRun& run : runs) {
    if (!byKind.count(run.kind)) order << run.kind;
    // Pointers into c.runs, which must stay alive until Paint has drawn the plots.
    byKind[run.kind].push_back(&run);
  }
  for (const QString& kind : order) {
    const std::vector<const ReportRun*>& group = byKind[kind];
    s.Paragraph(QStringLiteral("%1（%2 次）").arg(kind).arg(group.size()), s.BodyFont());
    // Keeps the group's caption on the same page as its plot.
    s.KeepWithNext();
    s.Plot(group);
    s.Legend(group);
    s.Space(2);
    s.AddTable(RunTable(group));
    s.Space(3);
  }
}

void FingerprintSection(Sheet& s, const ReportContent& c) {
  s.Section(QStringLiteral("参数指纹"));
  // The fingerprint is printed in the mono font.
  s.Paragraph(QStringLiteral("SHA-256：") + U(c.fingerprint), s.MonoFont());
  s.Paragraph(QStringLiteral("计算方法：驱动器参数在参数方案中的“键=值”（值按方案文件的写法），按方案的顺序每行一个，"
                             "UTF-8 编码，每行以换行符（LF）结束，对全部文字取 SHA-256。"
                             "用 zembra-cli verify --report 可核对驱动器是否仍保持本报告中的参数。"),
              s.SmallFont(), kMuted);
}

void SignatureSection(Sheet& s) {
  s.Section(QStringLiteral("签字"));
  s.Signatures();
}

void Footer(QPainter& p, const Sheet& s, const ReportContent& c, int page, int pages) {
  const QRectF body = s.Body();
  // The footer sits below the body, which Paint never fills, so it cannot overlap blocks.
  const QRectF footer(body.left(), body.bottom() + s.Mm(kFooterMm - 7), body.width(), s.Mm(6));
  p.setPen(QPen(kRule, s.Mm(0.2)));
  p.drawLine(footer.topLeft(), footer.topRight());
  p.setFont(s.SmallFont());
  p.setPen(kMuted);
  const QString left = QStringLiteral("%1 · %2 · 指纹 %3…")
                           .arg(c.header.title, Or(c.drive.model, QStringLiteral("未知")), U(c.fingerprint.substr(0, 16)));
  p.drawText(footer, Qt::AlignLeft | Qt::AlignBottom, left);
  p.drawText(footer, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("第 %1 页，共 %2 页").arg(page).arg(pages));
}

// The section order here is the order in the document.
void Build(Sheet& s, const ReportContent& c) {
  HeaderSection(s, c);
  DriveSection(s, c.drive);
  ParameterSection(s, c);
  WriteSection(s, c.lastWrite);
  RunsSection(s, c.runs);
  FingerprintSection(s, c);
  SignatureSection(s);
}

void Paint(QPdfWriter& writer, const ReportContent& content) {
  // Block lambdas capture the Sheet's `this`, so the sheet must live until the last page is
  // painted.
  Sheet sheet(&writer);
  Build(sheet, content);
  std::vector<LayoutBlock> layout;
  for (const Block& b : sheet.Blocks()) layout.push_back(b.layout);
  // Each page lists its placed blocks, with `top` measured from the body's top edge.
  const std::vector<LaidOutPage> pages = PageLayout::Paginate(layout, sheet.BodyHeight());
  QPainter painter(&writer);
  const QRectF body = sheet.Body();
  for (std::size_t page = 0; page < pages.size(); ++page) {
    // The writer starts on a page, so a new page is opened only between pages.
    if (page > 0) writer.newPage();
    for (const PlacedBlock& placed : pages[page]) {
      const Block& block = sheet.Blocks()[static_cast<std::size_t>(placed.block)];
      block.draw(painter, QRectF(body.left(), body.top() + placed.top, body.width(), block.layout.height));
    }
    Footer(painter, sheet, content, static_cast<int>(page) + 1, static_cast<int>(pages.size()));
  }
  // Ends painting before Render's scope destroys the writer.
  painter.end();
}

// The regular font's; its bold and mono cuts share its character map
// (the tests hold that). Worked out once per run: it looks up every code
// point.
const ToUnicodeRepair::Replacements& Replacements() {
  // Built on the first call and reused by every later Render.
  static const ToUnicodeRepair::Replacements replacements =
      ToUnicodeRepair::For(QRawFont::fromFont(QFont(ReportPdf::kFontFamily)));
  return replacements;
}

}  // namespace

std::optional<QString> ReportPdf::CannotPaint() {
  // A plain QCoreApplication fails this cast; fonts need a QGuiApplication.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return QStringLiteral("无法生成PDF：程序没有图形应用对象（字体不可用）");
  // Both the body and the mono family must be installed.
  if (!QFontDatabase::hasFamily(kFontFamily) || !QFontDatabase::hasFamily(kMonoFamily))
    return QStringLiteral("无法生成PDF：缺少中文字体 %1（请安装 fonts-noto-cjk）").arg(kFontFamily);
  return std::nullopt;
}

std::optional<QByteArray> ReportPdf::Render(const ReportContent& content, QString* error) {
  if (std::optional<QString> why = CannotPaint()) {
    if (error) *error = *why;
    return std::nullopt;
  }
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setResolution(kDpi);
    // Zero page margins: Sheet positions the body and footer itself, in millimetres from the
    // paper's edge.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(QStringLiteral("%1 %2").arg(content.header.title, content.drive.model));
    writer.setCreator(QStringLiteral("Zembra %1").arg(content.header.programVersion));
    Paint(writer, content);
  }
  // Edits the finished bytes in place with the map from Replacements.
  ToUnicodeRepair::Repair(bytes, Replacements());
  return bytes;
}

}  // namespace zembra::report
