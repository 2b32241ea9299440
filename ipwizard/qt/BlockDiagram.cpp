/*
 * Paints a fixed-size picture of one processor box on the left, joined by a vertical bus to four
 * peripheral boxes on the right. The boxes and their bus branches take their heights from the same
 * constants, and boxCentre() hands these heights to the window so that its controls line up with
 * the picture.
 */
#include "ipwizard/qt/BlockDiagram.h"

#include <QPainter>

namespace ipwizard {
namespace {

constexpr int kBoxTop = 10, kBoxStep = 112, kBoxHeight = 72;
const char* const kNames[4] = {"UART", "LCD", "Interrupt", "ROM"};

}  // namespace

BlockDiagram::BlockDiagram(QWidget* parent) : QWidget(parent) { setFixedSize(330, 4 * kBoxStep); }

// With the constants above the centres are 46, 158, 270 and 382; peripheral 2 gives 10 + 224 + 36.
int BlockDiagram::boxCentre(int peripheral) { return kBoxTop + peripheral * kBoxStep + kBoxHeight / 2; }

void BlockDiagram::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x20, 0x30, 0x60);
  QFont bold = font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  p.setFont(bold);

  const int busX = 160;
  const QRect cpu(10, boxCentre(1) + 10, 110, 120);
  p.setPen(QPen(ink, 2));
  p.setBrush(QColor(0xdd, 0xe8, 0xff));
  p.drawRoundedRect(cpu, 8, 8);
  p.drawText(cpu, Qt::AlignCenter, QStringLiteral("Picoblaze"));

  // The bus: from the processor to every peripheral.
  p.setPen(QPen(ink, 3));
  p.drawLine(cpu.right(), cpu.center().y(), busX, cpu.center().y());
  p.drawLine(busX, boxCentre(0), busX, boxCentre(3));
  for (int i = 0; i < 4; ++i) {
    const QRect box(200, kBoxTop + i * kBoxStep, 120, kBoxHeight);
    p.setPen(QPen(ink, 3));
    p.drawLine(busX, boxCentre(i), box.left(), boxCentre(i));
    p.setPen(QPen(ink, 2));
    p.setBrush(QColor(0xff, 0xf2, 0xd0));
    p.drawRoundedRect(box, 8, 8);
    p.drawText(box, Qt::AlignCenter, QString::fromLatin1(kNames[i]));
  }
}

}  // namespace ipwizard
