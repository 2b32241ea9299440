// The picture on the left of the window: a box "Picoblaze" joined by a bus
// to the four peripheral boxes.
#pragma once

#include <QWidget>

namespace ipwizard {

class BlockDiagram : public QWidget {
  Q_OBJECT
 public:
  explicit BlockDiagram(QWidget* parent = nullptr);
  /// Vertical centre of the box of `peripheral` (0 to 3), in this widget.
  static int boxCentre(int peripheral);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ipwizard
