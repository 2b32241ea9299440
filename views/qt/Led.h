#pragma once
// A round indicator lamp: lit or dark in one of two colour pairs, and
// clickable. Painted from scratch, so it scales with its size.
#include <QColor>
#include <QWidget>

namespace tarvik {

class Led : public QWidget {
    Q_OBJECT
public:
    // Colour 0 (green) for ports the user may change, colour 1 (red) for
    // output-only ports.
    enum Scheme { Colour0 = 0, Colour1 = 1 };

    explicit Led(QWidget* parent = nullptr);

    bool isLit() const { return lit_; }
    void setLit(bool lit);
    Scheme scheme() const { return scheme_; }
    void setScheme(Scheme scheme);
    QColor onColor() const;
    QColor offColor() const;

    QSize sizeHint() const override { return {14, 14}; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool lit_ = false;
    Scheme scheme_ = Colour0;
};

} // namespace tarvik
