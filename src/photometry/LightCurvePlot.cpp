#include "photometry/LightCurvePlot.h"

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

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), std::fabs(value) >= 1000.0 ? "%.0f" : "%.1f", value);
    return text;
}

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

    // The signal range over every star, with a margin; zero always shows (the hidden star).
    double low = 0.0;
    double high = 1.0;
    for (const LightCurvePoint& p : curve.points) {
        for (const TrackedStar& s : p.stars) {
            low = std::min(low, s.measurement.signal);
            high = std::max(high, s.measurement.signal);
        }
    }
    const double margin = (high - low) * 0.05;
    low -= margin;
    high += margin;
    const std::size_t n = curve.points.size();
    const auto px = [&](std::size_t index) {
        return left + static_cast<int>(std::lround(n > 1 ? static_cast<double>(index) * (right - left) / (n - 1) : 0.0));
    };
    const auto py = [&](double signal) {
        return bottom - static_cast<int>(std::lround((signal - low) / (high - low) * (bottom - top)));
    };

    for (int i = 0; i <= 4; ++i) {
        const double value = low + (high - low) * i / 4.0;
        const int y = py(value);
        for (int x = left; x <= right; ++x) canvas.Set(x, y, kGrid);
        canvas.Text(4, y - 8, Number(value), kAxis);
    }
    canvas.Line(left, top, left, bottom, kAxis);
    canvas.Line(left, bottom, right, bottom, kAxis);
    if (n > 0) {
        canvas.Text(left, bottom + 6, "1", kAxis);
        const std::string last = std::to_string(n);
        canvas.Text(right - static_cast<int>(last.size()) * 8, bottom + 6, last, kAxis);
    }
    canvas.Text(left + (right - left) / 2 - 48, bottom + 22, "frame number", kAxis);
    canvas.Text(left, 6, "quick-look light curve: " + curve.source.substr(curve.source.find_last_of('/') + 1), kAxis);

    if (event) {
        const int y = py(event->normalLevel / 2.0);
        for (int x = left; x <= right; x += 4) canvas.Set(x, y, kThreshold);
        const auto mark = [&](std::size_t index, const char* label) {
            const int x = px(index);
            for (int yy = top; yy <= bottom; yy += 2) canvas.Set(x, yy, kEventColour);
            canvas.Text(x + 3, top + 2, label, kEventColour);
        };
        mark(event->disappearance, "D");
        if (event->reappearance) mark(*event->reappearance, "R");
    }

    // Comparisons first, the target over them.
    for (std::size_t star = curve.StarCount(); star-- > 0;) {
        const uint32_t colour = star == 0 ? kTargetColour : kComparisonColours[(star - 1) % 3];
        for (std::size_t i = 0; i < n; ++i) {
            if (star >= curve.points[i].stars.size()) continue;
            const int x = px(i);
            const int y = py(curve.points[i].stars[star].measurement.signal);
            if (i > 0 && star < curve.points[i - 1].stars.size()) {
                canvas.Line(px(i - 1), py(curve.points[i - 1].stars[star].measurement.signal), x, y, colour);
            }
            if (n <= 400) canvas.Dot(x, y, colour);
        }
        const std::string name = star == 0 ? "target" : "ref" + std::to_string(star);
        canvas.Text(right - 60 * static_cast<int>(curve.StarCount() - star), 6, name, colour);
    }
    return image;
}

}  // namespace orva
