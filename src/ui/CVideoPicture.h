#pragma once
// The video player's picture: the frame as the player stretched it, scaled to fit the
// widget with its aspect kept; a click reports the image pixel under it (for picking
// stars for the photometry).
//
// Threads: GUI thread only.

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace orva {

class CVideoPicture final : public QWidget {
public:
    explicit CVideoPicture(QWidget* parent = nullptr);
    // width x height 8-bit samples.
    void SetPicture(const std::vector<uint8_t>& grey, int width, int height);
    void SetClicked(std::function<void(double x, double y)> clicked) { clicked_ = std::move(clicked); }
    const QImage& Picture() const { return image_; }
    QSize sizeHint() const override { return {640, 400}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF Target() const;

    QImage image_;
    std::function<void(double, double)> clicked_;
};

}  // namespace orva
