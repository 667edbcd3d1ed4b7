#include "ui/LightCurveWidget.h"

#include "photometry/LightCurvePlot.h"
#include "ui/QtText.h"

#include <QPainter>
#include <QPainterPath>

namespace orva {
namespace {

QColor Colour(uint32_t rgb) { return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

}  // namespace

LightCurveWidget::LightCurveWidget(QWidget* parent) : QWidget(parent) {
    setMinimumSize(360, 180);
    setAutoFillBackground(false);
}

void LightCurveWidget::SetLayout(LightCurvePlotLayout layout) {
    layout_ = std::move(layout);
    update();
}

void LightCurveWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRectF plot(70, 24, width() - 90, height() - 54);
    const auto at = [&](const PlotPoint& point) {
        return QPointF(plot.left() + point.x * plot.width(), plot.bottom() - point.y * plot.height());
    };
    p.setPen(QColor(0xe0, 0xe0, 0xe0));
    for (const PlotTick& tick : layout_.ticks) {
        const double y = plot.bottom() - tick.y * plot.height();
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    p.setPen(QColor(0x30, 0x30, 0x30));
    for (const PlotTick& tick : layout_.ticks) {
        const double y = plot.bottom() - tick.y * plot.height();
        p.drawText(QRectF(0, y - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter, Q(tick.label));
    }
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    if (layout_.frames > 0) {
        p.drawText(QRectF(plot.left(), plot.bottom() + 4, 60, 16), Qt::AlignLeft, "1");
        p.drawText(QRectF(plot.right() - 80, plot.bottom() + 4, 80, 16), Qt::AlignRight,
                   QString::number(static_cast<qulonglong>(layout_.frames)));
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + 4, plot.width(), 20), Qt::AlignHCenter, "frame number");
    if (layout_.thresholdY) {
        p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DashLine));
        const double y = plot.bottom() - *layout_.thresholdY * plot.height();
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    const auto mark = [&](const std::optional<double>& x, const char* label) {
        if (!x) return;
        const double px = plot.left() + *x * plot.width();
        p.setPen(QPen(Colour(LightCurvePlot::kEventColour), 1, Qt::DotLine));
        p.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
        p.drawText(QPointF(px + 3, plot.top() + 12), label);
    };
    mark(layout_.disappearanceX, "D");
    mark(layout_.reappearanceX, "R");

    p.setRenderHint(QPainter::Antialiasing);
    for (std::size_t star = layout_.series.size(); star-- > 0;) {
        const QColor colour = Colour(star == 0 ? LightCurvePlot::kTargetColour
                                               : LightCurvePlot::kComparisonColours[(star - 1) % 3]);
        const std::vector<PlotPoint>& points = layout_.series[star];
        if (!points.empty()) {
            QPainterPath path(at(points.front()));
            for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(at(points[i]));
            p.setPen(QPen(colour, 1.2));
            p.drawPath(path);
        }
        p.setPen(colour);
        p.drawText(QRectF(plot.right() - 64.0 * static_cast<double>(layout_.series.size() - star), 2, 60, 18),
                   Qt::AlignLeft, Q(layout_.names[star]));
    }
}

}  // namespace orva
