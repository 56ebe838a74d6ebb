/*
 * Paints the program's toolbar pictures, its icon and a landscape background with QPainter,
 * entirely in code. Small helpers each draw one shape (a sheet, ruled lines, a coin, a pencil, a
 * person, a gear, an arrow) in coordinates of a 32-unit grid, and the draw functions combine them
 * into one picture each. toolIcon picks a picture by permission id, falls back to the icon name
 * when the id matches no case, scales the painter so the grid fills a 64-pixel square, and returns
 * the result as a QIcon. background ignores the grid and paints one fixed 1600 x 1000 pixmap.
 */
#include "app/MainFrmArt.h"
#include "store/Permission.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {
// Every picture is drawn on a 32 x 32 grid and rendered at twice that size.
constexpr int kGrid = 32;
// With the painter scaled by 2, grid point 16 lands on pixel 32, so a 32-unit drawing fills the
// 64-pixel square; pen widths scale too, so a 1.4 pen strokes 2.8 pixels.
constexpr int kScale = 2;

const QColor kInk(0x2b, 0x3a, 0x4a);
const QColor kPaper(0xfb, 0xfb, 0xf6);
const QColor kGreen(0x3c, 0x9a, 0x5a);
const QColor kBlue(0x2f, 0x6f, 0xc0);
const QColor kGold(0xe8, 0xb3, 0x2c);
const QColor kRed(0xc8, 0x3c, 0x32);

// Round caps and joins soften stroke ends at small sizes; the width is in grid units.
QPen inkPen(qreal w = 1.4) { return QPen(kInk, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Pen and brush stay set after the call, so a caller drawing next inherits them unless it sets its
// own.
void sheet(QPainter& p, const QRectF& r) {
  p.setPen(inkPen());
  p.setBrush(kPaper);
  p.drawRoundedRect(r, 1.5, 1.5);
}

// Draws n lines, each one step lower than the last: lines(p, 9, 20, 11, 4, 4, c) draws at y 11,
// 15, 19 and 23. With n 1 and step 0 it draws a single line.
void lines(QPainter& p, qreal x1, qreal x2, qreal y, int n, qreal step, const QColor& c) {
  p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < n; ++i) p.drawLine(QPointF(x1, y + i * step), QPointF(x2, y + i * step));
}

// The gradient's centre sits a third of the radius up and left of the middle, so the coin looks
// lit from the top left. The symbol's pixel size is 1.4 times the radius, centred in the coin's
// bounding square.
void coin(QPainter& p, QPointF c, qreal r) {
  QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.4);
  g.setColorAt(0, kGold.lighter(140));
  g.setColorAt(1, kGold.darker(115));
  p.setPen(QPen(kGold.darker(160), 1.2));
  p.setBrush(g);
  p.drawEllipse(c, r, r);
  QFont f("DejaVu Sans");
  f.setPixelSize(qRound(r * 1.4));
  f.setBold(true);
  p.setFont(f);
  p.setPen(kGold.darker(200));
  p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, QStringLiteral("\u00a5"));
}

// The body runs along positive x from the tip, and rotate(-45) turns it to point up and right.
// With tip (17, 27) and length 15, the end lands near (27.6, 16.4). save and restore keep the
// translation and rotation from reaching later drawing.
void pencil(QPainter& p, QPointF tip, qreal len) {
  p.save();
  p.translate(tip);
  p.rotate(-45);
  QPainterPath body;
  body.moveTo(0, 0);
  body.lineTo(5, -2.6);
  body.lineTo(len, -2.6);
  body.lineTo(len, 2.6);
  body.lineTo(5, 2.6);
  body.closeSubpath();
  p.setPen(inkPen(1.1));
  p.setBrush(kGold);
  p.drawPath(body);
  p.setBrush(kRed);
  // The last 3 units of the body are overdrawn in red as the end band.
  p.drawRect(QRectF(len - 3, -2.6, 3, 5.2));
  p.setBrush(kInk);
  QPainterPath lead;
  lead.moveTo(0, 0);
  lead.lineTo(2, -1);
  lead.lineTo(2, 1);
  lead.closeSubpath();
  p.drawPath(lead);
  p.restore();
}

// The head is a circle of radius 3.2 s. The shoulders are a curve from 6 s left to 6 s right at 12
// s below the head's centre, rising to 4 s below it, then closed by a straight base.
void person(QPainter& p, QPointF head, qreal s, const QColor& c) {
  p.setPen(QPen(c.darker(150), 1.0));
  p.setBrush(c);
  p.drawEllipse(head, 3.2 * s, 3.2 * s);
  QPainterPath b;
  b.moveTo(head.x() - 6 * s, head.y() + 12 * s);
  b.cubicTo(head.x() - 6 * s, head.y() + 4 * s, head.x() + 6 * s, head.y() + 4 * s, head.x() + 6 * s,
            head.y() + 12 * s);
  b.closeSubpath();
  p.drawPath(b);
}

// Sixteen segments of pi/8 radians each alternate between radius r and 0.78 r, which gives 8
// teeth. For r 9.5, the tips stand at 9.5 and the roots at about 7.41. Each segment is a straight
// chord, not an arc.
void gear(QPainter& p, QPointF c, qreal r, const QColor& col) {
  QPainterPath g;
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    const qreal a0 = (i * M_PI) / teeth;
    const qreal a1 = ((i + 1) * M_PI) / teeth;
    const qreal rr = (i % 2 == 0) ? r : r * 0.78;
    const QPointF p0 = c + QPointF(rr * qCos(a0), rr * qSin(a0));
    const QPointF p1 = c + QPointF(rr * qCos(a1), rr * qSin(a1));
    if (i == 0) g.moveTo(p0); else g.lineTo(p0);
    g.lineTo(p1);
  }
  g.closeSubpath();
  // Under the odd-even rule, this inner circle of radius 0.32 r becomes a hole.
  g.addEllipse(c, r * 0.32, r * 0.32);
  g.setFillRule(Qt::OddEvenFill);
  p.setPen(QPen(col.darker(160), 1.0));
  p.setBrush(col);
  p.drawPath(g);
}

// The head is a triangle with its point at b. Its two other corners lie 4 units back along the
// shaft, each turned 0.5 radians to one side of the direction that qAtan2 gives.
void arrow(QPainter& p, QPointF a, QPointF b, const QColor& c, qreal w = 2.0) {
  p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(a, b);
  const qreal ang = qAtan2(b.y() - a.y(), b.x() - a.x());
  const qreal h = 4.0;
  p.setBrush(c);
  QPolygonF head;
  head << b << b - QPointF(h * qCos(ang - 0.5), h * qSin(ang - 0.5))
       << b - QPointF(h * qCos(ang + 0.5), h * qSin(ang + 0.5));
  p.drawPolygon(head);
}

void drawPieceEntry(QPainter& p) {
  sheet(p, QRectF(5, 4, 19, 24));
  p.setPen(inkPen(1.2));
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(10, 2.5, 9, 4), 1, 1);
  lines(p, 9, 20, 11, 4, 4, kBlue.lighter(130));
  pencil(p, QPointF(17, 27), 15);
}

void drawSalaryEntry(QPainter& p) {
  sheet(p, QRectF(4, 4, 20, 24));
  lines(p, 8, 20, 9, 3, 4, kGreen);
  coin(p, QPointF(22, 22), 7);
}

// The outline runs along the top and down the right side. Six notches of 26/6, about 4.33 units
// each, then run right to left along the bottom, dipping to 21.5. The last notch ends at (3, 23),
// and closing the path joins it back to (3, 9).
void drawPayslip(QPainter& p) {
  QPainterPath slip;
  slip.moveTo(3, 9);
  slip.lineTo(29, 9);
  slip.lineTo(29, 23);
  for (int i = 0; i < 6; ++i) {
    slip.lineTo(29 - i * 26.0 / 6 - 2.2, 21.5);
    slip.lineTo(29 - (i + 1) * 26.0 / 6, 23);
  }
  slip.closeSubpath();
  p.setPen(inkPen());
  p.setBrush(kPaper);
  p.drawPath(slip);
  p.setPen(QPen(kInk, 0.9, Qt::DashLine));
  p.drawLine(QPointF(10, 10), QPointF(10, 21));
  lines(p, 13, 26, 13, 3, 3.2, kBlue);
  p.setPen(Qt::NoPen);
  p.setBrush(kRed);
  p.drawEllipse(QPointF(6.5, 15.5), 2, 2);
}

void drawPaySheet(QPainter& p) {
  sheet(p, QRectF(3, 5, 26, 22));
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue.lighter(150));
  p.drawRect(QRectF(3.7, 5.7, 24.6, 4.5));
  p.setPen(QPen(kInk, 0.9));
  // Rows at y 10.5, 16 and 21.5 split the 22-unit sheet into four bands of 5.5; the lines at x 12
  // and 21 make three columns.
  for (int i = 1; i < 4; ++i) p.drawLine(QPointF(3, 5 + i * 5.5), QPointF(29, 5 + i * 5.5));
  p.drawLine(QPointF(12, 5), QPointF(12, 27));
  p.drawLine(QPointF(21, 5), QPointF(21, 27));
  coin(p, QPointF(24, 23), 5.5);
}

void drawSummary(QPainter& p) {
  p.setPen(inkPen(1.6));
  p.drawLine(QPointF(4, 4), QPointF(4, 28));
  p.drawLine(QPointF(4, 28), QPointF(29, 28));
  const QColor cols[] = {kBlue, kGreen, kGold, kRed};
  const qreal hs[] = {9, 15, 12, 20};
  // The bars are 4 wide and start at x 7, 12.5, 18 and 23.5. Each bottom sits at 27, one unit
  // above the axis at 28, and each height comes from hs.
  for (int i = 0; i < 4; ++i) {
    QLinearGradient g(0, 28 - hs[i], 0, 28);
    g.setColorAt(0, cols[i].lighter(130));
    g.setColorAt(1, cols[i].darker(110));
    p.setPen(QPen(cols[i].darker(150), 0.8));
    p.setBrush(g);
    p.drawRect(QRectF(7 + i * 5.5, 27 - hs[i], 4, hs[i]));
  }
}

void drawTrade(QPainter& p) {
  gear(p, QPointF(13, 13), 9.5, kBlue);
  gear(p, QPointF(23, 23), 6.5, kGreen);
}

void drawProcess(QPainter& p) {
  const QColor cs[] = {kBlue, kGreen, kGold};
  const QPointF at[] = {QPointF(3, 4), QPointF(18, 12), QPointF(3, 21)};
  for (int i = 0; i < 3; ++i) {
    p.setPen(QPen(cs[i].darker(150), 1.0));
    p.setBrush(cs[i]);
    p.drawRoundedRect(QRectF(at[i], QSizeF(11, 7)), 2, 2);
  }
  arrow(p, QPointF(14, 8), QPointF(20.5, 11.5), kInk, 1.6);
  arrow(p, QPointF(20.5, 19.5), QPointF(14, 23.5), kInk, 1.6);
}

void drawRoster(QPainter& p) {
  p.setPen(inkPen());
  p.setBrush(kGreen.darker(110));
  p.drawRoundedRect(QRectF(5, 3, 22, 26), 2, 2);
  p.setBrush(kPaper);
  p.drawRect(QRectF(8, 5, 17, 22));
  person(p, QPointF(16.5, 11), 1.0, kBlue);
  lines(p, 11, 22, 24.5, 1, 0, kInk);
}

void drawRelogin(QPainter& p) {
  person(p, QPointF(12, 9), 1.15, kBlue);
  // A circling arrow around the key holder says "sign in again".
  p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(15, 15, 13, 13), 90 * 16, 270 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  QPolygonF head;
  head << QPointF(21.5, 12.5) << QPointF(25.5, 15.5) << QPointF(21.5, 18.5);
  p.drawPolygon(head);
}

void drawExit(QPainter& p) {
  p.setPen(inkPen());
  p.setBrush(QColor(0x9a, 0x6a, 0x3a));
  p.drawRect(QRectF(4, 3, 14, 26));
  p.setBrush(QColor(0xc0, 0x8a, 0x50));
  QPolygonF door;
  door << QPointF(4, 3) << QPointF(13, 6) << QPointF(13, 31) << QPointF(4, 29);
  p.drawPolygon(door);
  p.setBrush(kGold);
  p.drawEllipse(QPointF(11, 18), 1, 1);
  arrow(p, QPointF(17, 16), QPointF(29, 16), kRed, 2.6);
}

void drawBlank(QPainter& p) { sheet(p, QRectF(6, 4, 20, 24)); }
}  // namespace

namespace MainFrmArt {
// The pixmap is filled transparent so only the drawing shows. The painter is ended before the
// pixmap goes into the QIcon, so the painting is complete.
QIcon toolIcon(int tag, const QString& name) {
  QPixmap pm(kGrid * kScale, kGrid * kScale);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(kScale, kScale);
  switch (tag) {
    case Permission::PieceworkEntry: drawPieceEntry(p); break;
    case Permission::SalaryEntry: drawSalaryEntry(p); break;
    case Permission::Payslips: drawPayslip(p); break;
    case Permission::PaymentSheet: drawPaySheet(p); break;
    case Permission::SalarySummary: drawSummary(p); break;
    case Permission::Trades: drawTrade(p); break;
    case Permission::Processes: drawProcess(p); break;
    case Permission::Roster: drawRoster(p); break;
    default:
      // A tag matching none of the eight cases is told apart by its name; an unknown name gets a
      // blank sheet.
      if (name == QLatin1String("relogin")) drawRelogin(p);
      else if (name == QLatin1String("exit")) drawExit(p);
      else drawBlank(p);
  }
  p.end();
  return QIcon(pm);
}

// The 24-unit font becomes 48 pixels after scaling, centred on a green rounded square that leaves
// a 1-unit margin.
QIcon appIcon() {
  QPixmap pm(kGrid * kScale, kGrid * kScale);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(kScale, kScale);
  QLinearGradient g(0, 0, 0, kGrid);
  g.setColorAt(0, kGreen.lighter(130));
  g.setColorAt(1, kGreen.darker(120));
  p.setPen(QPen(kGreen.darker(160), 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  QFont f(QStringLiteral("AR PL UMing CN"));
  f.setPixelSize(24);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 0, kGrid, kGrid), Qt::AlignCenter, QStringLiteral("禾"));
  p.end();
  return QIcon(pm);
}

// No transparent fill is needed here, because the sky gradient covers every pixel first.
QPixmap background() {
  const int w = 1600, h = 1000;
  QPixmap pm(w, h);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0.0, QColor(0xe6, 0xf3, 0xef));
  sky.setColorAt(0.55, QColor(0xc4, 0xe3, 0xd6));
  sky.setColorAt(1.0, QColor(0x7c, 0xb8, 0x96));
  p.fillRect(pm.rect(), sky);

  // Low rolling fields.
  const QColor fields[] = {QColor(0x9c, 0xcb, 0xa8), QColor(0x6f, 0xae, 0x84), QColor(0x4f, 0x93, 0x68)};
  for (int i = 0; i < 3; ++i) {
    QPainterPath hill;
    // The bases lie at 70, 79 and 88 percent of the height (700, 790 and 880 pixels). Each later,
    // darker field is drawn over the one before, so the nearer fields overlap the farther ones.
    const qreal base = h * (0.70 + 0.09 * i);
    hill.moveTo(0, base);
    hill.cubicTo(w * 0.25, base - 70 + i * 15, w * 0.55, base + 60, w, base - 40 + i * 20);
    hill.lineTo(w, h);
    hill.lineTo(0, h);
    hill.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(fields[i]);
    p.drawPath(hill);
  }

  // Ripe stalks bending to the right, the grain the program is named after.
  auto stalk = [&p](QPointF root, qreal height, qreal bend, qreal scale) {
    QPainterPath stem;
    const QPointF top = root + QPointF(bend, -height);
    stem.moveTo(root);
    stem.quadTo(root + QPointF(bend * 0.1, -height * 0.7), top);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x4a, 0x7d, 0x3a), 3.0 * scale, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(stem);
    QPainterPath leaf;
    const QPointF lr = root + QPointF(bend * 0.05, -height * 0.35);
    leaf.moveTo(lr);
    leaf.quadTo(lr + QPointF(-60 * scale, -40 * scale), lr + QPointF(-110 * scale, -20 * scale));
    leaf.quadTo(lr + QPointF(-55 * scale, -20 * scale), lr);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5c, 0x9a, 0x48));
    p.drawPath(leaf);
    for (int k = 0; k < 9; ++k) {
      const qreal t = k / 9.0;
      // Grain k, with t = k/9, sits 12 s + 95 s t² below the top and up to 0.35 bend + 10 s to the
      // right. For the first stalk, with s 1.2, grain 0 lies 14.4 pixels below the top. Each grain
      // is tilted 25 + 40 t degrees.
      const QPointF c = top + QPointF(bend * 0.35 * t + 10 * scale * t, 12 * scale + 95 * scale * t * t);
      p.save();
      p.translate(c);
      p.rotate(25 + 40 * t);
      QRadialGradient g(QPointF(-3 * scale, -3 * scale), 14 * scale);
      g.setColorAt(0, QColor(0xf6, 0xdc, 0x7a));
      g.setColorAt(1, QColor(0xc9, 0x9a, 0x2e));
      p.setBrush(g);
      p.drawEllipse(QPointF(0, 0), 6.5 * scale, 12 * scale);
      p.restore();
    }
  };
  stalk(QPointF(w * 0.80, h * 0.92), 420, 120, 1.2);
  stalk(QPointF(w * 0.86, h * 0.95), 360, 140, 1.0);
  stalk(QPointF(w * 0.74, h * 0.96), 320, 100, 0.9);

  // The title, large and soft, in the upper left.
  QFont title(QStringLiteral("AR PL UMing CN"));
  title.setPixelSize(92);
  title.setBold(true);
  p.setFont(title);
  // The title is drawn twice: a translucent white copy 4 pixels right and down, then the green
  // text over it, so the white shows as a soft edge.
  p.setPen(QColor(255, 255, 255, 170));
  p.drawText(QRectF(104, 204, w, 140), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("青禾工资管理系统"));
  p.setPen(QColor(0x2d, 0x6a, 0x4f, 210));
  p.drawText(QRectF(100, 200, w, 140), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("青禾工资管理系统"));
  QFont sub(QStringLiteral("AR PL UMing CN"));
  sub.setPixelSize(34);
  p.setFont(sub);
  p.setPen(QColor(0x3d, 0x7a, 0x5f, 200));
  p.drawText(QRectF(106, 330, w, 60), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("计件  ·  工资  ·  报表"));
  p.end();
  return pm;
}
}  // namespace MainFrmArt
