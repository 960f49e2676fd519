/*
 * Paints a two-colour linear gradient into an image and installs it as a widget's background
 * brush. Draw checks the widget's contents size, creates an RGB32 image, has paint fill it, then
 * puts it into the palette's Window brush with auto-fill on. paint projects the image corners onto
 * the gradient direction to find how many one-pixel bands it needs, asks BlendColors for that many
 * colours, and draws each band as a long line across the direction.
 */
#include "shared/clsgradient.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace {

int channel(quint32 color, int shift)
{
    return int((color >> shift) & 0xFF);
}

// Colours are read as 0x00BBGGRR: the low byte is red, so 0x0000FF becomes pure red.
QColor toQColor(quint32 color)
{
    return QColor(channel(color, 0), channel(color, 8), channel(color, 16));
}

} // namespace

void clsGradient::setAngle(float degrees)
{
    // Wraps any angle into [0, 360): -90 gives -90 - 360 * floor(-0.25) = -90 + 360 = 270.
    angle_ = degrees - 360.0f * std::floor(degrees / 360.0f);
    if (angle_ >= 360.0f) // rounding of values just below a whole turn
        angle_ = 0;
}

void clsGradient::BlendColors(quint32 color1, quint32 color2, qint32 steps, std::vector<quint32>& colors)
{
    colors.assign(std::size_t(std::max(steps, 0)), 0);
    for (qint32 i = 0; i < steps; ++i) {
        quint32 color = 0;
        for (int shift : {0, 8, 16}) {
            const int from = channel(color1, shift);
            const int to = channel(color2, shift);
            // One step has no span to divide; it takes the first colour.
            const double delta = steps > 1 ? double(to - from) / (steps - 1) : 0.0;
            // Worked: 0 to 255 in 3 steps gives delta 127.5 and channels 0, 128 (127.5 rounded
            // away from zero) and 255.
            color |= quint32(std::lround(from + delta * i)) << shift;
        }
        colors[std::size_t(i)] = color;
    }
}

void clsGradient::paint(QImage& image) const
{
    const double radians = angle_ * std::numbers::pi / 180.0;
    // Direction of the gradient; lines of one colour run across it.
    const double dirX = std::cos(radians);
    // Screen y grows downward, so the sine is negated and 90 degrees points up.
    const double dirY = -std::sin(radians);
    const int w = image.width();
    const int h = image.height();
    double lowest = 0;
    double highest = 0;
    // The extremes of the corners' projections bound the image along the direction; both start at
    // 0 because the (0,0) corner always projects to 0.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w, 0}, std::pair{0, h}, std::pair{w, h}}) {
        const double along = x * dirX + y * dirY;
        lowest = std::min(lowest, along);
        highest = std::max(highest, along);
    }
    // One band per unit of that span, plus one: at angle 0 a 100x50 image projects to 0..100, so
    // 101 colours.
    const qint32 steps = qint32(std::ceil(highest - lowest)) + 1;
    std::vector<quint32> colors;
    BlendColors(color1_, color2_, steps, colors);
    const double reach = std::hypot(w, h);
    QPainter painter(&image);
    for (qint32 i = 0; i < steps; ++i) {
        const double along = lowest + i;
        const QPointF centre(along * dirX, along * dirY);
        // Half-length is the image diagonal, so the line crosses the whole image from any band
        // centre; the 2-pixel pen leaves no gaps between neighbouring bands.
        const QPointF across(-dirY * reach, dirX * reach);
        painter.setPen(QPen(toQColor(colors[std::size_t(i)]), 2));
        painter.drawLine(centre - across, centre + across);
    }
}

bool clsGradient::Draw(QWidget* window) const
{
    if (!window)
        return false;
    const QSize size = window->contentsRect().size();
    if (size.width() <= 1 || size.height() <= 1)
        return false;
    QImage image(size, QImage::Format_RGB32);
    paint(image);
    QPalette palette = window->palette();
    palette.setBrush(QPalette::Window, QPixmap::fromImage(image));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    return true;
}
