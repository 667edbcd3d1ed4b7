#pragma once
// The video player's position slider, with the frames after missed frames marked in red
// along its groove.
//
// Threads: GUI thread only.

#include <QSlider>

#include <vector>

namespace orva {

class CPositionSlider final : public QSlider {
public:
    explicit CPositionSlider(QWidget* parent = nullptr);
    // Places along the slider, 0 (first frame) to 1 (last).
    void SetMarks(std::vector<double> marks);
    const std::vector<double>& Marks() const { return marks_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> marks_;
};

}  // namespace orva
