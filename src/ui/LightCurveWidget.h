#pragma once
// The photometry window's plot: draws a LightCurvePlotLayout (the target's signal, the
// comparison stars, the quick look's threshold, D and R) with QPainter, scaled to the
// widget. Light background like the exported picture; the axis labels in the widget's
// font.
//
// Threads: GUI thread only.

#include "photometry/LightCurvePlotLayout.h"

#include <QWidget>

namespace orva {

class LightCurveWidget final : public QWidget {
public:
    explicit LightCurveWidget(QWidget* parent = nullptr);
    void SetLayout(LightCurvePlotLayout layout);
    const LightCurvePlotLayout& PlotLayout() const { return layout_; }
    QSize sizeHint() const override { return {720, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LightCurvePlotLayout layout_;
};

}  // namespace orva
