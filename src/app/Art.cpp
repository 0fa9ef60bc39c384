/*
 * Paints the window's pictures with QPainter, from nothing but constants and a fixed number
 * sequence, so the same ratio gives the same shapes each time. Each public function makes a
 * canvas, fills it with a gradient and then paints layer over layer, later ones covering earlier
 * ones. Coordinates are window pixels throughout; the canvas's device pixel ratio does the
 * scaling. One-pixel lines go through onPixels, and antialiasing is switched on after them where
 * curves or slanted shapes follow.
 */
#include "app/Art.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

namespace {

const QColor kNavy(46, 72, 112);

// A small fixed sequence, so the stars are the same on every start.
class Sequence {
  public:
    // Unsigned arithmetic wraps, which this generator relies on. The high half of the state is
    // used because the low bits repeat after short cycles. The result is 0 to bound - 1; bound
    // must be positive, and values above 65535 can't come out.
    int next(int bound) {
        state_ = state_ * 1103515245u + 12345u;
        return int((state_ >> 16) % unsigned(bound));
    }

  private:
    unsigned state_ = 20261215u;
};

// A canvas `ratio` times the size in device pixels, painted on in pixels of the window.
QImage canvas(int width, int height, qreal ratio) {
    // The new image's pixels are undefined, so the drawing functions begin by filling their whole
    // area. At ratio 2 a 30 x 22 face gets 60 x 44 device pixels.
    QImage image(QSize(width, height) * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    return image;
}

// One-pixel lines name the pixels of the window they cover. Qt centres a line on its pixel's
// top-left edge: at ratio 1 it still fills that pixel, at 2 half of the wider pen falls on the
// pixel before. Shifted half a pixel, the line covers its own pixel again; at 1 nothing moves.
template <typename Draw>
void onPixels(QPainter& p, Draw draw) {
    const bool shift = p.device()->devicePixelRatioF() != 1;
    if (shift) {
        p.translate(0.5, 0.5);
    }
    draw();
    // Undoing the shift leaves the painter as it was for whatever is drawn next, so `draw` must
    // not leave a transform of its own behind.
    if (shift) {
        p.translate(-0.5, -0.5);
    }
}

void bevel(QPainter& p, const QRect& r, const QColor& light, const QColor& dark) {
    p.setPen(light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn second, the dark lines win the two corners they share with the light ones, bottom left
    // and top right.
    p.setPen(dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Adds a closed hill outline to `path`: a random walk in steps of 20 pixels, then down to the
// bottom corners. `seed` is how many numbers are skipped first, which gives each ridge its own
// shape, independent of the stars.
void ridge(QPainterPath& path, int width, int height, int base, int amplitude, int seed) {
    Sequence s;
    for (int i = 0; i < seed; ++i) {
        s.next(2);
    }
    path.moveTo(0, height);
    int y = base;
    for (int x = 0; x <= width; x += 20) {
        // With base 330 and amplitude 12 a step is -12 to 12 and y stays within 294 to 342. The
        // range is lopsided because y grows downwards: peaks may rise three amplitudes, dips sink
        // one.
        y = std::clamp(y + s.next(2 * amplitude + 1) - amplitude, base - 3 * amplitude,
                       base + amplitude);
        path.lineTo(x, y);
    }
    path.lineTo(width, height);
    path.closeSubpath();
}

void tower(QPainter& p, int x, int baseY, int width, int height) {
    p.drawRect(x, baseY - height, width, height);
    // Five equal parts, teeth on parts 0, 2 and 4. A width of 30 gives teeth 6 wide at 0, 12 and
    // 24, ending flush with the wall; other widths lose the remainder, so 46 gives teeth of 9 that
    // end at 45.
    const int tooth = width / 5;
    for (int i = 0; i < 5; i += 2) {
        p.drawRect(x + i * tooth, baseY - height - 6, tooth, 6);
    }
}

}  // namespace

namespace Art {

QImage background(qreal ratio) {
    QImage image = canvas(870, 520, ratio);
    const QRect area(0, 0, 870, 520);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 0, 520);
    fill.setColorAt(0, QColor(228, 231, 236));
    fill.setColorAt(1, QColor(200, 206, 215));
    p.fillRect(area, fill);

    // A faint diamond lattice across the right column and the bands.
    p.setPen(QColor(214, 219, 227));
    onPixels(p, [&] {
        // The lines run at 45 degrees over the full height of 520, so starting 520 to the left of
        // the picture is what fills its lower left part. The bands and wells painted next cover
        // the lattice where they lie.
        for (int x = -520; x < 870; x += 16) {
            p.drawLine(x, 0, x + 520, 520);
            p.drawLine(x + 520, 0, x, 520);
        }
    });
    // The title band.
    QLinearGradient band(0, 0, 0, 32);
    band.setColorAt(0, QColor(240, 242, 246));
    band.setColorAt(1, QColor(222, 227, 234));
    p.fillRect(QRect(3, 3, 864, 29), band);
    p.fillRect(QRect(5, 31, 740, 2), QColor(180, 150, 90));
    // Wells under the pages and the status line.
    p.fillRect(QRect(3, 33, 744, 444), QColor(150, 158, 170));
    p.fillRect(QRect(7, 483, 736, 32), QColor(170, 176, 186));
    // The frame.
    onPixels(p, [&] {
        p.setPen(kNavy);
        // A pen-drawn rectangle reaches one pixel past its width and height, so the area is shrunk
        // by one to put the line on columns 0 and 869 and rows 0 and 519.
        p.drawRect(area.adjusted(0, 0, -1, -1));
        bevel(p, area.adjusted(1, 1, -2, -2), Qt::white, QColor(120, 130, 146));
        bevel(p, area.adjusted(2, 2, -3, -3), QColor(245, 246, 248), QColor(160, 168, 180));
    });
    // Corner ornaments of the right column.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(180, 150, 90));
    for (const QPoint& c : {QPoint(808, 470), QPoint(808, 200)}) {
        QPolygon diamond;
        diamond << c + QPoint(0, -7) << c + QPoint(7, 0) << c + QPoint(0, 7) << c + QPoint(-7, 0);
        p.drawPolygon(diamond);
    }
    return image;
}

QImage opening(qreal ratio) {
    QImage image = canvas(740, 440, ratio);
    const QRect area(0, 0, 740, 440);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 440);
    sky.setColorAt(0, QColor(14, 24, 52));
    sky.setColorAt(0.55, QColor(46, 72, 112));
    sky.setColorAt(1, QColor(190, 140, 90));
    p.fillRect(area, sky);

    Sequence stars;
    for (int i = 0; i < 140; ++i) {
        // Three numbers are taken per star, in separate statements because the order of evaluating
        // call arguments isn't fixed. Taking one more or fewer would move the stars that follow.
        const int x = stars.next(740);
        const int y = stars.next(230);
        const int bright = 150 + stars.next(105);
        // Slightly blue: brightness runs from 150 to 254, and the blue part is capped, so 240
        // gives 255 rather than an invalid 270.
        p.setPen(QColor(bright, bright, std::min(255, bright + 30)));
        p.drawPoint(x, y);
    }
    QRadialGradient glow(600, 90, 60);
    glow.setColorAt(0, QColor(255, 246, 214, 120));
    glow.setColorAt(1, QColor(255, 246, 214, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPoint(600, 90), 60, 60);
    p.setBrush(QColor(250, 240, 210));
    p.drawEllipse(QPoint(600, 90), 24, 24);

    QPainterPath far;
    ridge(far, 740, 440, 330, 12, 3);
    p.setBrush(QColor(60, 70, 100));
    p.drawPath(far);
    p.setBrush(QColor(30, 36, 58));
    // The towers stand on y 350, below the far ridge's lowest possible 342, so no sky shows under
    // them. The near ridge, between 371 and 403, is painted after them.
    tower(p, 470, 350, 30, 70);
    tower(p, 505, 350, 46, 46);
    tower(p, 556, 350, 24, 58);
    QPainterPath near;
    ridge(near, 740, 440, 395, 8, 11);
    p.setBrush(QColor(24, 28, 44));
    p.drawPath(near);

    QFont title(QStringLiteral("Liberation Serif"));
    title.setPixelSize(44);
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    const QRect titleBox(0, 120, 740, 60);
    // The half-transparent shadow goes first, two pixels down and right, so that the title lies on
    // top of it.
    p.setPen(QColor(0, 0, 0, 140));
    p.drawText(titleBox.translated(2, 2), Qt::AlignCenter,
               QStringLiteral("Integrador Velmora / Trevanda"));
    p.setPen(QColor(246, 228, 180));
    p.drawText(titleBox, Qt::AlignCenter, QStringLiteral("Integrador Velmora / Trevanda"));
    p.setPen(QPen(QColor(180, 150, 90), 1.5));
    p.drawLine(190, 190, 550, 190);
    p.setBrush(QColor(180, 150, 90));
    p.drawEllipse(QPointF(370, 190), 3.5, 3.5);

    QFont note(QStringLiteral("Arial"));
    note.setPixelSize(17);
    note.setItalic(true);
    p.setFont(note);
    p.setPen(QColor(220, 226, 240));
    p.drawText(QRect(0, 200, 740, 30), Qt::AlignCenter,
               QStringLiteral("seus adventures Velmora jogados online no Trevanda"));
    note.setPixelSize(14);
    note.setItalic(false);
    p.setFont(note);
    p.setPen(QColor(235, 225, 200));
    p.drawText(QRect(0, 405, 740, 30), Qt::AlignCenter, QStringLiteral("clique para começar"));
    return image;
}

QImage closeFace(bool down, qreal ratio) {
    QImage image = canvas(30, 22, ratio);
    const QRect area(0, 0, 30, 22);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 0, 22);
    // Pressed, the face turns darker at the top than at the bottom and the bevel has its dark side
    // at the top left, which makes it look sunk.
    fill.setColorAt(0, down ? QColor(120, 30, 30) : QColor(214, 92, 80));
    fill.setColorAt(1, down ? QColor(160, 50, 44) : QColor(150, 36, 30));
    p.fillRect(area, fill);
    onPixels(p, [&] {
        p.setPen(kNavy);
        p.drawRect(area.adjusted(0, 0, -1, -1));
        const QRect inner = area.adjusted(1, 1, -2, -2);
        if (down) {
            bevel(p, inner, QColor(90, 20, 20), QColor(190, 90, 80));
        } else {
            bevel(p, inner, QColor(240, 160, 150), QColor(110, 24, 20));
        }
    });
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    // The cross is centred on (15, 11), the middle of the face, and moves one pixel down and right
    // with the press.
    const QPointF shift = down ? QPointF(1, 1) : QPointF(0, 0);
    p.drawLine(QPointF(10, 6) + shift, QPointF(20, 16) + shift);
    p.drawLine(QPointF(20, 6) + shift, QPointF(10, 16) + shift);
    return image;
}

QImage buttonFace(bool down, qreal ratio) {
    QImage image = canvas(90, 24, ratio);
    const QRect area(0, 0, 90, 24);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 0, 24);
    if (down) {
        fill.setColorAt(0, QColor(36, 58, 92));
        fill.setColorAt(1, QColor(70, 100, 142));
    } else {
        fill.setColorAt(0, QColor(246, 247, 250));
        fill.setColorAt(0.5, QColor(222, 228, 236));
        fill.setColorAt(1, QColor(192, 201, 214));
    }
    p.fillRect(area, fill);
    onPixels(p, [&] {
        p.setPen(kNavy);
        p.drawRect(area.adjusted(0, 0, -1, -1));
        const QRect inner = area.adjusted(1, 1, -2, -2);
        // As on the close button, swapping the light and dark sides of the bevel is what makes the
        // face look sunk.
        if (down) {
            bevel(p, inner, QColor(20, 34, 58), QColor(96, 124, 164));
        } else {
            bevel(p, inner, Qt::white, QColor(150, 160, 176));
        }
    });
    return image;
}

}  // namespace Art
