/*
 * Checks that Splash shows an image whatever its file is called, shows nothing for a missing,
 * damaged or empty path, and that the shipped splash files decode to 400 by 250 images.
 */
#include "platform/ui/splash.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

class TestSplash : public QObject {
    Q_OBJECT

private slots:
    void showsAnImageWhateverItsName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Start.spl");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // The format is given explicitly because the .spl suffix names no image format.
        QVERIFY(image.save(path, "PNG"));

        platform::ui::Splash splash;
        splash.setFile(path);
        splash.show();
        QVERIFY(splash.isShown());
        splash.close();
        QVERIFY(!splash.isShown());
    }

    void missingOrDamagedFileShowsNothing()
    {
        QTemporaryDir dir;
        const QString damaged = dir.filePath("Damaged.spl");
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Starts like a PNG but cannot be decoded.
        file.write("\x89PNG not really");
        file.close();
        for (const QString& path : {dir.filePath("Missing.spl"), damaged, QString()}) {
            platform::ui::Splash splash;
            splash.setFile(path);
            splash.show();
            QVERIFY(!splash.isShown());
            splash.close();
        }
    }

    void shippedSplashFilesAreImages()
    {
        for (const char* name : {"Sprenkel.spl", "Gruntow.spl"}) {
            QImageReader reader(qEnvironmentVariable("QUENMAR_SOURCE_DIR") + "/resources/" + name);
            // Needed because the .spl suffix tells the reader nothing about the format.
            reader.setDecideFormatFromContent(true);
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), name);
            QCOMPARE(image.size(), QSize(400, 250));
        }
    }
};

QUENMAR_TEST_MAIN(TestSplash)
#include "tst_splash.moc"
