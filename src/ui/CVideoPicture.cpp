#include "ui/CVideoPicture.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace orva {

CVideoPicture::CVideoPicture(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 120); }

void CVideoPicture::SetPicture(const std::vector<uint8_t>& grey, int width, int height) {
    if (width <= 0 || height <= 0 || grey.size() != static_cast<std::size_t>(width) * height) {
        image_ = QImage();
    } else {
        image_ = QImage(width, height, QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y) {
            std::memcpy(image_.scanLine(y), grey.data() + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width));
        }
    }
    update();
}

QRectF CVideoPicture::Target() const {
    if (image_.isNull()) return {};
    const double scale = std::min(width() / static_cast<double>(image_.width()), height() / static_cast<double>(image_.height()));
    const double w = image_.width() * scale;
    const double h = image_.height() * scale;
    return {(width() - w) / 2.0, (height() - h) / 2.0, w, h};
}

void CVideoPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!image_.isNull()) p.drawImage(Target(), image_);
}

void CVideoPicture::mousePressEvent(QMouseEvent* event) {
    const QRectF target = Target();
    if (!clicked_ || target.isEmpty() || !target.contains(event->position())) return;
    // Pixel x covers x - 0.5 .. x + 0.5.
    const double x = (event->position().x() - target.left()) / target.width() * image_.width() - 0.5;
    const double y = (event->position().y() - target.top()) / target.height() * image_.height() - 0.5;
    clicked_(x, y);
}

}  // namespace orva
