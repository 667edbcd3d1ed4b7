#include "ui/CPositionSlider.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace orva {

CPositionSlider::CPositionSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void CPositionSlider::SetMarks(std::vector<double> marks) {
    if (marks == marks_) return;
    marks_ = std::move(marks);
    update();
}

void CPositionSlider::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    if (marks_.empty()) return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's centre travels from half a handle in to half a handle before the end.
    const double left = groove.left() + handle.width() / 2.0;
    const double span = groove.width() - handle.width();
    QPainter p(this);
    p.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2));
    for (const double mark : marks_) {
        const double x = left + mark * span;
        p.drawLine(QPointF(x, groove.top() - 2), QPointF(x, groove.bottom() + 2));
    }
}

}  // namespace orva
