#pragma once

// Two-colour linear gradient painted as a window's background. Colours are 0x00BBGGRR.

#include <QtGlobal>

#include <vector>

class QImage;
class QWidget;

class clsGradient {
public:
    quint32 Color1() const { return color1_; }
    void setColor1(quint32 color) { color1_ = color; }
    quint32 Color2() const { return color2_; }
    void setColor2(quint32 color) { color2_ = color; }
    // Degrees, kept in 0 <= a < 360; 0 runs from Color1 on the left to Color2 on the right.
    float Angle() const { return angle_; }
    void setAngle(float degrees);

    // Makes the gradient window's background; false (nothing painted) for a client area of
    // 1 pixel or less in either direction.
    bool Draw(QWidget* window) const;
    // Fills image with the gradient.
    void paint(QImage& image) const;

    // steps colours changing linearly per channel from color1 to color2.
    static void BlendColors(quint32 color1, quint32 color2, qint32 steps, std::vector<quint32>& colors);

private:
    quint32 color1_ = 208 | (255 << 8) | (255 << 16);
    quint32 color2_ = 0 | (0 << 8) | (64 << 16);
    float angle_ = 315;
};
