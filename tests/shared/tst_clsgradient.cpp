/*
 * Tests clsGradient: its angle is kept within one turn and starts at 315. BlendColors fills a
 * vector with a linear per-channel blend. paint colours an image from Color1 to Color2 along the
 * angle. Draw refuses a null widget or one only one pixel wide, and otherwise installs a textured
 * window brush.
 */
#include "shared/clsgradient.h"
#include "tests/support/testenvironment.h"

#include <QImage>
#include <QWidget>

namespace {

// Packs red into the low byte and blue into the high one, the same layout that near unpacks.
quint32 rgb(int r, int g, int b)
{
    return quint32(r) | quint32(g) << 8 | quint32(b) << 16;
}

// Allows 8 per channel because the corner pixels lie near, not exactly on, the ends of the
// gradient.
bool near(QRgb pixel, quint32 color)
{
    return qAbs(qRed(pixel) - int(color & 0xFF)) <= 8 && qAbs(qGreen(pixel) - int(color >> 8 & 0xFF)) <= 8
        && qAbs(qBlue(pixel) - int(color >> 16 & 0xFF)) <= 8;
}

} // namespace

class TestGradient : public QObject {
    Q_OBJECT

private slots:
    void angleStaysWithinOneTurn_data()
    {
        QTest::addColumn<float>("set");
        QTest::addColumn<float>("read");
        QTest::newRow("405") << 405.0f << 45.0f;
        QTest::newRow("360") << 360.0f << 0.0f;
        // Negative angles wrap upward, so -45 becomes 315; 720.5 loses two whole turns and becomes
        // 0.5.
        QTest::newRow("-45") << -45.0f << 315.0f;
        QTest::newRow("720.5") << 720.5f << 0.5f;
    }

    void angleStaysWithinOneTurn()
    {
        QFETCH(float, set);
        QFETCH(float, read);
        clsGradient gradient;
        QCOMPARE(gradient.Angle(), 315.0f);
        gradient.setAngle(set);
        QCOMPARE(gradient.Angle(), read);
    }

    void blendRunsLinearlyPerChannel()
    {
        std::vector<quint32> colors;
        // With 3 steps the middle colour is the channel average, (0 + 100) / 2 = 50 and (200 + 0)
        // / 2 = 100. One step gives only the first colour, and zero steps leave the vector empty,
        // replacing its earlier contents.
        clsGradient::BlendColors(rgb(0, 100, 200), rgb(100, 100, 0), 3, colors);
        QCOMPARE(colors, (std::vector<quint32>{rgb(0, 100, 200), rgb(50, 100, 100), rgb(100, 100, 0)}));
        clsGradient::BlendColors(rgb(1, 2, 3), rgb(9, 9, 9), 1, colors);
        QCOMPARE(colors, std::vector<quint32>{rgb(1, 2, 3)});
        clsGradient::BlendColors(rgb(1, 2, 3), rgb(9, 9, 9), 0, colors);
        QVERIFY(colors.empty());
    }

    void paintsFromFirstToSecondColour()
    {
        clsGradient gradient;
        QImage image(120, 80, QImage::Format_RGB32);
        gradient.paint(image); // 315 degrees: top left to bottom right
        QVERIFY(near(image.pixel(0, 0), gradient.Color1()));
        QVERIFY(near(image.pixel(119, 79), gradient.Color2()));

        gradient.setAngle(0);
        gradient.paint(image);
        QVERIFY(near(image.pixel(0, 40), gradient.Color1()));
        QVERIFY(near(image.pixel(119, 40), gradient.Color2()));
        // At angle 0 the colour depends only on x, so the top and bottom pixels of a column match.
        QCOMPARE(image.pixel(60, 0), image.pixel(60, 79));
    }

    void drawNeedsMoreThanOnePixelEachWay()
    {
        clsGradient gradient;
        QWidget thin;
        thin.resize(1, 100);
        QVERIFY(!gradient.Draw(&thin));
        // A refused Draw leaves the widget's background settings untouched.
        QVERIFY(!thin.autoFillBackground());
        QVERIFY(!gradient.Draw(nullptr));

        QWidget window;
        window.resize(60, 40);
        QVERIFY(gradient.Draw(&window));
        QVERIFY(window.autoFillBackground());
        QVERIFY(!window.palette().brush(QPalette::Window).texture().isNull());
    }
};

QUENMAR_TEST_MAIN(TestGradient)
#include "tst_clsgradient.moc"
