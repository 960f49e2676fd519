#include "shared/clstrayicon.h"
#include "shared/tray.h"
#include "tests/support/recordingtraybackend.h"
#include "tests/support/testenvironment.h"

#include <QPixmap>
#include <QSignalSpy>
#include <QWidget>

using namespace std::chrono_literals;

class TestTray : public QObject {
    Q_OBJECT

private:
    RecordingTrayBackend::Log log_;
    RecordingTrayBackend* backend_ = nullptr;
    std::chrono::steady_clock::time_point now_{};

    std::unique_ptr<Tray> makeTray()
    {
        log_ = {};
        auto backend = std::make_unique<RecordingTrayBackend>(log_);
        backend_ = backend.get();
        return std::make_unique<Tray>(std::move(backend), [this] { return now_; });
    }

private slots:
    void showAddsThenModifiesAndRemovesOnlyWhenVisible()
    {
        auto tray = makeTray();
        tray->Show(false);
        QVERIFY(log_.calls.isEmpty());

        tray->setTrayToolTip("Harlune");
        tray->Show(true);
        tray->setTrayToolTip("setup.exe [40%]");
        QCOMPARE(log_.calls, QStringList{"add"}); // a new tip waits for the next Show
        tray->Show(true);
        QCOMPARE(log_.calls, (QStringList{"add", "modify"}));
        QCOMPARE(log_.last.toolTip, QString(" setup.exe [40%] "));
        QVERIFY(tray->IsVisible());

        tray->Show(false);
        tray->Show(false);
        QCOMPARE(log_.calls, (QStringList{"add", "modify", "remove"}));
        QVERIFY(!tray->IsVisible());
    }

    void tipField_data()
    {
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("sent");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blank each side") << "Harlune" << " Harlune ";
        QTest::newRow("125 fits") << QString(125, 'a') << ' ' + QString(125, 'a') + ' ';
        QTest::newRow("126 loses the closing blank") << QString(126, 'a') << ' ' + QString(126, 'a');
        QTest::newRow("longer is cut") << QString(300, 'a') << ' ' + QString(126, 'a');
    }

    void tipField()
    {
        QFETCH(QString, tip);
        QFETCH(QString, sent);
        QCOMPARE(Tray::tipField(tip), sent);
    }

    void balloonIsCutAndLeavesVisibilityAlone()
    {
        auto tray = makeTray();
        tray->setTrayToolTip(QString(70, 't'));
        tray->setTrayBalloonToolTip(QString(300, 'b'));
        tray->showBalloonoolTip(false);
        QVERIFY(log_.calls.isEmpty());
        tray->showBalloonoolTip(true);
        QCOMPARE(log_.calls, QStringList{"balloon"});
        QCOMPARE(log_.balloon.title, QString(63, 't'));
        QCOMPARE(log_.balloon.text, QString(255, 'b'));
        QCOMPARE(log_.last.toolTip, Tray::tipField(QString(70, 't')));
        QVERIFY(!tray->IsVisible());
    }

    void pressesWithinTheLockGiveOneEvent()
    {
        auto tray = makeTray();
        QSignalSpy left(tray.get(), &Tray::LeftClick);
        QSignalSpy right(tray.get(), &Tray::RightClick);
        QSignalSpy mouse(tray.get(), &Tray::MouseClick);

        backend_->press(Qt::LeftButton);
        now_ += 5ms;
        backend_->press(Qt::LeftButton);
        QCOMPARE(left.count(), 1);
        now_ += 11ms;
        backend_->press(Qt::RightButton);
        QCOMPARE(right.count(), 1);
        now_ += 16ms;
        backend_->press(Qt::MiddleButton);
        QCOMPARE(left.count() + right.count() + mouse.count(), 2);

        // The lock covers the handler itself: a press while it runs is dropped.
        connect(tray.get(), &Tray::LeftClick, this, [this] { backend_->press(Qt::LeftButton); });
        backend_->press(Qt::LeftButton);
        QCOMPARE(left.count(), 2);
    }

    void eventModeOneRaisesMouseClickOnly()
    {
        auto tray = makeTray();
        tray->setEventMode(7);
        QCOMPARE(tray->EventMode(), 1);
        QSignalSpy right(tray.get(), &Tray::RightClick);
        QSignalSpy mouse(tray.get(), &Tray::MouseClick);
        backend_->press(Qt::RightButton);
        now_ += 20ms;
        backend_->press(Qt::LeftButton);
        QCOMPARE(right.count(), 0);
        QCOMPARE(mouse.count(), 2);
        QCOMPARE(mouse.at(0).first().toInt(), 2);
        QCOMPARE(mouse.at(1).first().toInt(), 1);
        tray->setEventMode(-3);
        QCOMPARE(tray->EventMode(), 0);
    }

    void pictureBecomesA32PixelIcon()
    {
        auto tray = makeTray();
        QPixmap picture(100, 60);
        picture.fill(Qt::red);
        tray->setTrayImage(picture);
        QCOMPARE(tray->TrayImage().availableSizes(), QList<QSize>{QSize(32, 32)});
    }

    void hideToTrayMinimisesWithoutANotificationArea()
    {
        auto tray = makeTray();
        QPixmap picture(16, 16);
        picture.fill(Qt::blue);
        tray->setTrayImage(QIcon(picture));
        QWidget window;
        window.show();
        hideToTray(window, *tray, false);
        QVERIFY(window.isMinimized());
        QVERIFY(log_.calls.isEmpty());

        QWidget other;
        other.show();
        hideToTray(other, *tray, true);
        QVERIFY(!other.isVisible());
        QCOMPARE(log_.calls, QStringList{"add"});
        QVERIFY(!log_.last.icon.isNull());
    }

    void hideToTrayMinimisesWithoutAPicture()
    {
        // An entry without an icon could not be seen: the window minimises instead of hiding.
        auto tray = makeTray();
        QWidget window;
        window.show();
        hideToTray(window, *tray, true);
        QVERIFY(window.isVisible());
        QVERIFY(window.isMinimized());
        QVERIFY(log_.calls.isEmpty());
    }

    void trayIconClassFollowsItsWindow()
    {
        log_ = {};
        clsTrayIcon icon(std::make_unique<RecordingTrayBackend>(log_));
        icon.ChangeToolTip("early");
        QVERIFY(log_.calls.isEmpty());

        QWidget window;
        window.setWindowTitle(QString(80, 'c'));
        icon.ShowIcon(window);
        QVERIFY(icon.bRunningInTray());
        QCOMPARE(log_.last.toolTip, QString(63, 'c'));
        icon.ChangeToolTip("later");
        QCOMPARE(log_.last.toolTip, QString("later"));
        icon.RemoveIcon();
        QVERIFY(!icon.bRunningInTray());
        icon.ChangeIcon(QIcon());
        QCOMPARE(log_.calls, (QStringList{"add", "modify", "remove"}));
    }
};

QUENMAR_TEST_MAIN(TestTray)
#include "tst_tray.moc"
