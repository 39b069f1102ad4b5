/*
 * Implements a chart widget that draws line segments into an off-screen QImage rather than onto
 * the screen. Segments that share a pen are queued in a pending list, and one long-lived QPainter
 * draws them when the pen changes or when the image is shown, read, cleared, remade or destroyed.
 * The host calls AttachToFrame once, draws grid lines and series with MoveTo and LineTo, then
 * calls Refresh. A resize that changes size or pixel density makes a blank image and emits
 * plotResized so the host redraws. While the left button drags, paintEvent XORs a rubber band over
 * the image; on release both corners go to the notify window as plot fractions.
 */
#include "monitor/chart/LineChartCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "monitor/core/ChartSelection.h"
#include "platform/ControlTags.h"
#include "platform/WindowMessages.h"

namespace zembra {

CLineChartCtrl::CLineChartCtrl(QWidget* parent) : QWidget(parent) {
  Identify(this, kControlId);
  setCursor(Qt::CrossCursor);
  // The readout follows the mouse without a button held.
  setMouseTracking(true);
  // Every paint covers the whole window with the image.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Draws any held strokes and ends the painter explicitly, instead of leaving an active painter to
// be torn down with the members.
CLineChartCtrl::~CLineChartCtrl() { FinishPainting(); }

void CLineChartCtrl::FlushStrokes() const {
  // With nothing pending no painter is opened, so a flush on an idle chart costs nothing and
  // leaves an ended painter ended.
  if (m_strokes.empty()) return;
  // Pending strokes belong to the image already; drawing them changes what
  // is stored, not what the chart is.
  if (!m_painter.isActive()) m_painter.begin(const_cast<QImage*>(&m_image));
  // One pen serves the whole batch, because DrawLine flushes before the colour or style changes.
  m_painter.setPen(QPen(m_strokeColour, 1, m_strokeStyle));
  m_painter.drawLines(m_strokes.data(), static_cast<int>(m_strokes.size()));
  // Clearing the batch keeps these lines from being drawn again at the next flush.
  m_strokes.clear();
}

// The order matters: the strokes need the active painter, and the painter must end before the
// image is blitted, returned or replaced.
void CLineChartCtrl::FinishPainting() const {
  FlushStrokes();
  if (m_painter.isActive()) m_painter.end();
}

const QImage& CLineChartCtrl::Image() const {
  FinishPainting();
  return m_image;
}

void CLineChartCtrl::MakeImage() {
  FinishPainting();
  const qreal ratio = devicePixelRatioF();
  // The 1x1 floor keeps a zero-sized widget from making a null image, which would read as not
  // attached and make LineTo drop everything.
  const QSize logical = size().expandedTo(QSize(1, 1));
  // Drawn at the screen's own density, so a high-density screen shows it
  // sharp instead of scaled up.
  m_image = QImage(logical * ratio, QImage::Format_RGB32);
  m_image.setDevicePixelRatio(ratio);
  m_image.fill(Qt::white);
  // The scale gets the logical size, not the physical one: a 400x300 widget at ratio 1.5 has a
  // 600x450 image but plots in 400x300 coordinates.
  m_scale.SetPlotSize(width(), height());
}

void CLineChartCtrl::AttachToFrame() {
  // Only the first call makes an image; later calls keep what is drawn and just repaint and resync
  // the scale size.
  if (m_image.isNull()) MakeImage();
  update();
  m_scale.SetPlotSize(width(), height());
}

void CLineChartCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_image.isNull()) return;
  // A resize that keeps both logical size and density keeps the drawing; otherwise the image is
  // remade blank and the host is told to redraw.
  if (m_image.deviceIndependentSize().toSize() == size() && m_image.devicePixelRatio() == devicePixelRatioF())
    return;
  MakeImage();
  update();
  emit plotResized();
}

void CLineChartCtrl::ClearPlot() {
  // Held strokes are drawn first and then overwritten by the fill, so they cannot reappear later
  // on the cleared plot.
  FinishPainting();
  if (!m_image.isNull()) m_image.fill(Qt::white);
  update();
}

void CLineChartCtrl::DrawLine(QPoint from, QPoint to, const QColor& colour, Qt::PenStyle style) {
  // Example: three grey dotted grid lines followed by a red series segment give one drawLines call
  // of three lines, and then a new red batch begins.
  if (!m_strokes.empty() && (colour != m_strokeColour || style != m_strokeStyle)) FlushStrokes();
  m_strokeColour = colour;
  m_strokeStyle = style;
  m_strokes.emplace_back(from, to);
}

void CLineChartCtrl::DrawHorizontalLine(int numerator, int denominator, const QColor& colour, Qt::PenStyle style) {
  if (m_image.isNull()) return;
  // Example: 1/4 on a plot 400 high gives row 100.
  const int y = m_scale.GridRow(numerator, denominator);
  DrawLine(QPoint(0, y), QPoint(m_scale.Width(), y), colour, style);
}

void CLineChartCtrl::DrawVerticalLine(int numerator, int denominator, const QColor& colour, Qt::PenStyle style) {
  if (m_image.isNull()) return;
  const int x = m_scale.GridColumn(numerator, denominator);
  DrawLine(QPoint(x, 0), QPoint(x, m_scale.Height()), colour, style);
}

int CLineChartCtrl::AddSeries(const QColor& colour) {
  m_series.push_back({colour, {}});
  return SeriesCount() - 1;
}

const CChartSeries* CLineChartCtrl::Series(int index) const {
  if (index < 0 || index >= SeriesCount()) return nullptr;
  return &m_series[static_cast<std::size_t>(index)];
}

int CLineChartCtrl::MoveTo(int series, double x, double y) {
  if (series < 0 || series >= SeriesCount()) return 1;
  m_series[static_cast<std::size_t>(series)].current = m_scale.ToPixel(x, y);
  return 0;
}

void CLineChartCtrl::LineTo(int series, double x, double y) {
  if (series < 0 || series >= SeriesCount() || m_image.isNull()) return;
  CChartSeries& s = m_series[static_cast<std::size_t>(series)];
  const ChartPoint to = m_scale.ToPixel(x, y);
  // A horizontal segment on row 0 or on the bottom row is where clamped values land, so it is
  // drawn white; on a plot 300 high, (10,300) to (11,300) vanishes.
  const SegmentPen pen = ChartScale::PenFor(s.current, to, height());
  DrawLine(QPoint(s.current.x, s.current.y), QPoint(to.x, to.y), pen == SegmentPen::Series ? s.colour : QColor(Qt::white),
           Qt::SolidLine);
  // The pen moves on even when the segment was drawn in white.
  s.current = to;
}

void CLineChartCtrl::Refresh() {
  FinishPainting();
  update();
}

void CLineChartCtrl::paintEvent(QPaintEvent*) {
  // Pending strokes are drawn into the image before it is blitted, so the screen shows every line
  // given so far.
  FinishPainting();
  QPainter painter(this);
  if (m_image.isNull()) {
    painter.fillRect(rect(), palette().window());
    return;
  }
  painter.drawImage(QPoint(0, 0), m_image);
  if (!m_dragging) return;
  // The rubber band lies over the image, never in it, so it leaves
  // nothing behind when it goes.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  // Normalizing keeps the rectangle valid when the drag goes up or to the left.
  painter.drawRect(QRect(m_anchor, m_corner).normalized());
}

// Example: on a plot 400 wide, x = -20 becomes 0 and x = 450 becomes 400.
QPoint CLineChartCtrl::Confined(QPoint p) const {
  // The mouse may leave the window while the button is held; the drag
  // stays within the plot, as if the cursor were confined to it.
  return QPoint(std::clamp(p.x(), 0, width()), std::clamp(p.y(), 0, height()));
}

void CLineChartCtrl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // With width 400 and height 300, the point (100, 75) reads as 0.25 from the left and 0.75 from
  // the bottom.
  m_fx = m_scale.FractionFromLeft(p.x());
  m_fy = m_scale.FractionFromBottom(p.y());
  if (m_dragging) {
    m_corner = Confined(p);
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void CLineChartCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // The anchor and the corner start equal, so the band begins as an empty rectangle.
    m_anchor = m_corner = Confined(event->position().toPoint());
    m_dragging = true;
    update();
  }
  QWidget::mousePressEvent(event);
}

void CLineChartCtrl::mouseReleaseEvent(QMouseEvent* event) {
  // Only a release that ends a drag begun by a left press reports a selection.
  if (event->button() == Qt::LeftButton && m_dragging) {
    m_dragging = false;
    m_corner = Confined(event->position().toPoint());
    update();
    ChartSelection selection;
    selection.x1 = static_cast<float>(m_scale.FractionFromLeft(m_anchor.x()));
    selection.y1 = static_cast<float>(m_scale.FractionFromBottom(m_anchor.y()));
    selection.x2 = static_cast<float>(m_scale.FractionFromLeft(m_corner.x()));
    selection.y2 = static_cast<float>(m_scale.FractionFromBottom(m_corner.y()));
    // Sent, not posted: the record lives only during the call.
    SendMessage(m_notify, WM_CHART_SELECT, reinterpret_cast<std::uintptr_t>(&selection), 0);
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace zembra
