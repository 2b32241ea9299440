#pragma once
// Seven-segment digits drawn in place of an output panel's LEDs: the lit
// segments of each digit, digit 0 at the right.
#include <QWidget>
#include <vector>

namespace tarvik {

class TSegmentView : public QWidget {
    Q_OBJECT
public:
    explicit TSegmentView(QWidget* parent = nullptr);
    // Lit segments per digit (bit 0 = a ... bit 6 = g, bit 7 = point).
    void setDigits(const std::vector<uint8_t>& digits);
    const std::vector<uint8_t>& digits() const { return digits_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<uint8_t> digits_;
};

} // namespace tarvik
