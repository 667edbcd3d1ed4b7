#include "photometry/LightCurvePlot.h"

#include "photometry/LightCurvePlotLayout.h"

#include "processing/BitmapFont8x16.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orva {
namespace {

constexpr uint32_t kBackground = 0xffffff;
constexpr uint32_t kAxis = 0x303030;
constexpr uint32_t kGrid = 0xe0e0e0;
constexpr uint32_t kThreshold = 0xb0b0b0;

class Canvas {
public:
    explicit Canvas(RgbImage& image) : image_(image) {}

    void Set(int x, int y, uint32_t colour) {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
        uint8_t* p = &image_.rgb[(static_cast<std::size_t>(y) * image_.width + x) * 3];
        p[0] = static_cast<uint8_t>(colour >> 16);
        p[1] = static_cast<uint8_t>(colour >> 8);
        p[2] = static_cast<uint8_t>(colour);
    }
    void Line(int x0, int y0, int x1, int y1, uint32_t colour) {
        // Bresenham: every step one pixel.
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (int guard = 0; guard < 100000; ++guard) {
            Set(x0, y0, colour);
            if (x0 == x1 && y0 == y1) return;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    void Dot(int x, int y, uint32_t colour) {
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) Set(x + i, y + j, colour);
        }
    }
    void Text(int x, int y, const std::string& text, uint32_t colour) {
        for (const char c : text) {
            const auto glyph = BitmapFont8x16::Glyph(static_cast<unsigned char>(c));
            for (int row = 0; row < BitmapFont8x16::kCellHeight; ++row) {
                for (int col = 0; col < BitmapFont8x16::kCellWidth; ++col) {
                    if (glyph[static_cast<std::size_t>(row)] & (0x80 >> col)) Set(x + col, y + row, colour);
                }
            }
            x += BitmapFont8x16::kCellWidth;
        }
    }

private:
    RgbImage& image_;
};

}  // namespace

uint32_t RgbImage::Pixel(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

RgbImage LightCurvePlot::Draw(const LightCurve& curve, const std::optional<QuickLookEvent>& event, int width,
                              int height) {
    RgbImage image;
    image.width = std::max(width, 200);
    image.height = std::max(height, 120);
    image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
    Canvas canvas(image);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) canvas.Set(x, y, kBackground);
    }
    const int left = 80;
    const int right = image.width - 20;
    const int top = 30;
    const int bottom = image.height - 40;
    const LightCurvePlotLayout layout = LightCurvePlotLayout::Make(curve, event);
    const auto px = [&](double x) { return left + static_cast<int>(std::lround(x * (right - left))); };
    const auto py = [&](double y) { return bottom - static_cast<int>(std::lround(y * (bottom - top))); };

    for (const PlotTick& tick : layout.ticks) {
        const int y = py(tick.y);
        for (int x = left; x <= right; ++x) canvas.Set(x, y, kGrid);
        canvas.Text(4, y - 8, tick.label, kAxis);
    }
    canvas.Line(left, top, left, bottom, kAxis);
    canvas.Line(left, bottom, right, bottom, kAxis);
    if (layout.frames > 0) {
        canvas.Text(left, bottom + 6, "1", kAxis);
        const std::string last = std::to_string(layout.frames);
        canvas.Text(right - static_cast<int>(last.size()) * 8, bottom + 6, last, kAxis);
    }
    canvas.Text(left + (right - left) / 2 - 48, bottom + 22, "frame number", kAxis);
    canvas.Text(left, 6, "quick-look light curve: " + curve.source.substr(curve.source.find_last_of('/') + 1), kAxis);

    if (layout.thresholdY) {
        const int y = py(*layout.thresholdY);
        for (int x = left; x <= right; x += 4) canvas.Set(x, y, kThreshold);
    }
    const auto mark = [&](const std::optional<double>& at, const char* label) {
        if (!at) return;
        const int x = px(*at);
        for (int yy = top; yy <= bottom; yy += 2) canvas.Set(x, yy, kEventColour);
        canvas.Text(x + 3, top + 2, label, kEventColour);
    };
    mark(layout.disappearanceX, "D");
    mark(layout.reappearanceX, "R");

    // Comparisons first, the target over them.
    const std::size_t stars = layout.series.size();
    for (std::size_t star = stars; star-- > 0;) {
        const uint32_t colour = star == 0 ? kTargetColour : kComparisonColours[(star - 1) % 3];
        const std::vector<PlotPoint>& points = layout.series[star];
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int x = px(points[i].x);
            const int y = py(points[i].y);
            if (i > 0) canvas.Line(px(points[i - 1].x), py(points[i - 1].y), x, y, colour);
            if (points.size() <= 400) canvas.Dot(x, y, colour);
        }
        canvas.Text(right - 60 * static_cast<int>(stars - star), 6, layout.names[star], colour);
    }
    return image;
}

}  // namespace orva
