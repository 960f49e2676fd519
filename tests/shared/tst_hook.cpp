/*
 * Checks HookWindow, which, while turned on for a widget, keeps right-button presses and
 * mouse-raised context-menu requests from reaching it and lets other input through. Player counts
 * what each handler receives. rightClick sends a press and a release through the window handle, so
 * the platform path is exercised. The first test compares a click before, during and after
 * hooking, including a repeated hook call. The second test shows that hooks are kept per widget
 * and that unhooking or hooking null changes nothing else.
 */
#include "shared/hook.h"
#include "tests/support/testenvironment.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Stands for the movie player: counts what reaches it.
class Player : public QWidget {
public:
    int leftPresses = 0;
    int rightPresses = 0;
    int rightReleases = 0;
    int doubleClicks = 0;
    int mouseMenus = 0;
    int keyboardMenus = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Picks the counter by button: a right press adds to rightPresses and any other button
        // adds to leftPresses.
        ++(event->button() == Qt::RightButton ? rightPresses : leftPresses);
        if (event->button() == Qt::RightButton)
            event->ignore(); // lets the platform follow the press with a context-menu request
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::RightButton)
            ++rightReleases;
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        ++(event->reason() == QContextMenuEvent::Mouse ? mouseMenus : keyboardMenus);
    }
};

// Through the window, as the platform delivers it: only that path turns a right press into a
// context-menu request.
void rightClick(QWidget& widget)
{
    QTest::mousePress(widget.windowHandle(), Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseRelease(widget.windowHandle(), Qt::RightButton, {}, QPoint(10, 10));
}

} // namespace

class TestHook : public QObject {
    Q_OBJECT

private slots:
    void rightButtonAndItsMenuNeverArrive()
    {
        Player player;
        player.resize(200, 100);
        player.show();
        QVERIFY(QTest::qWaitForWindowExposed(&player));

        rightClick(player);
        QCOMPARE(player.rightPresses, 1);
        QCOMPARE(player.mouseMenus, 1); // without the hook the click does open a menu

        // Hooked twice on purpose: the single unhook later must still let right presses through
        // again.
        HookWindow(&player, true);
        HookWindow(&player, true);
        rightClick(player);
        QContextMenuEvent mouseMenu(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(&player, &mouseMenu);
        QCOMPARE(player.rightPresses, 1);
        QCOMPARE(player.mouseMenus, 1);

        QTest::mouseClick(player.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseDClick(player.windowHandle(), Qt::RightButton, {}, QPoint(10, 10));
        QContextMenuEvent keyMenu(QContextMenuEvent::Keyboard, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(&player, &keyMenu);
        QCOMPARE(player.leftPresses, 1);
        // At least two, because the count depends on how many releases the synthesized
        // double-click produces; right releases are not blocked.
        QVERIFY(player.rightReleases >= 2);
        QCOMPARE(player.doubleClicks, 1);
        QCOMPARE(player.keyboardMenus, 1);

        HookWindow(&player, false);
        rightClick(player);
        QCOMPARE(player.rightPresses, 2);
    }

    void eachWidgetKeepsItsOwnHook()
    {
        Player first;
        Player second;
        // Unhooking a widget that was never hooked, and hooking null, must both be harmless before
        // the real calls.
        HookWindow(&second, false); // before any hook: nothing
        HookWindow(nullptr, true);
        HookWindow(&first, true);
        HookWindow(&second, true);
        HookWindow(&first, false);

        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        // Sent straight to the widgets rather than through the window, so only the hook decides
        // what arrives.
        QApplication::sendEvent(&first, &press);
        QApplication::sendEvent(&second, &press);
        QCOMPARE(first.rightPresses, 1);
        QCOMPARE(second.rightPresses, 0);
    }
};

QUENMAR_TEST_MAIN(TestHook)
#include "tst_hook.moc"
