/*
 * Checks MoviePanel as filled by buildMainMovie. Each command gets one control, and a click or
 * press on it comes out as the FSCommand signal with the command name and an empty argument. The
 * about page shows and hides its own controls, LoadMovie records whether the movie file exists,
 * and variables are kept by name.
 */
#include "manager/mainmovie.h"
#include "platform/ui/moviepanel.h"
#include "tests/support/testenvironment.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using platform::ui::MoviePanel;

class MoviePanelTest : public QObject {
    Q_OBJECT
private slots:
    void everyCommandHasItsControl();
    void dragBandSendsDrag();
    void aboutPageControlsShowOnlyOnIt();
    void loadsWithOrWithoutTheMovieFile();
    void variablesAreKept();
};

namespace {

// The nineteen commands the main movie must offer, each with exactly one control.
const QStringList mainCommands{
    "IDC_FS_tray", "IDC_FS_minimize", "IDC_FS_close", "IDC_FS_drag", "IDC_FS_launchFTP", "IDC_FS_ShowB",
    "IDC_FS_ShowC", "IDC_FS_HideB", "IDC_FS_HideC", "IDC_FS_AddURL", "IDC_FS_ReDownload", "IDC_FS_PauseAll",
    "IDC_FS_ResumeAll", "IDC_FS_StopAll", "IDC_FS_Schedule", "IDC_FS_Settings", "IDC_FS_UserGuide", "IDC_FS_about",
    "IDC_FS_closeAbout"};

} // namespace

void MoviePanelTest::everyCommandHasItsControl()
{
    MoviePanel panel;
    buildMainMovie(panel);
    panel.showAboutPage(true);
    QStringList sent = panel.commands();
    sent.sort();
    QStringList expected = mainCommands;
    expected.sort();
    // Sorting both sides ignores order but still catches any missing or extra command.
    QCOMPARE(sent, expected);

    QSignalSpy spy(&panel, &MoviePanel::FSCommand);
    for (const QString& command : mainCommands) {
        // The drag band answers mouse presses rather than clicks and is tested below.
        if (command == "IDC_FS_drag")
            continue;
        auto* button = qobject_cast<QAbstractButton*>(panel.control(command));
        QVERIFY2(button, qPrintable(command));
        button->click();
        // takeFirst empties the spy, so each click must emit exactly one signal.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.takeFirst(), QVariantList({command, QString()}));
    }
}

void MoviePanelTest::dragBandSendsDrag()
{
    MoviePanel panel;
    buildMainMovie(panel);
    // Sized as in the main window before the presses.
    panel.resize(MainMovieGeometry.size());
    QSignalSpy spy(&panel, &MoviePanel::FSCommand);
    QWidget* band = panel.control("IDC_FS_drag");
    QVERIFY(band);
    // A right press emits nothing; only the left button sends the drag command.
    QTest::mousePress(band, Qt::RightButton, {}, QPoint(40, 20));
    QCOMPARE(spy.size(), 0);
    QTest::mousePress(band, Qt::LeftButton, {}, QPoint(40, 20));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toString(), QString("IDC_FS_drag"));
}

void MoviePanelTest::aboutPageControlsShowOnlyOnIt()
{
    MoviePanel panel;
    buildMainMovie(panel);
    QWidget* closeAbout = panel.control("IDC_FS_closeAbout");
    QVERIFY(closeAbout->isHidden());
    panel.showAboutPage(true);
    QVERIFY(!closeAbout->isHidden());
    // Main-page controls stay visible while the about page shows.
    QVERIFY(!panel.control("IDC_FS_AddURL")->isHidden());
    panel.showAboutPage(false);
    QVERIFY(closeAbout->isHidden());
}

void MoviePanelTest::loadsWithOrWithoutTheMovieFile()
{
    QTemporaryDir dir;
    MoviePanel panel;
    buildMainMovie(panel);
    // No movie file exists yet, and every command control is still in place.
    panel.LoadMovie(0, dir.filePath("Kobrin.swf"));
    QVERIFY(!panel.movieFound());
    QCOMPARE(panel.commands().size(), mainCommands.size());

    QFile movie(dir.filePath("Kobrin.swf"));
    QVERIFY(movie.open(QIODevice::WriteOnly));
    movie.close();
    // An empty file is enough to count as found, and Movie returns its path.
    panel.LoadMovie(0, movie.fileName());
    QVERIFY(panel.movieFound());
    QCOMPARE(panel.Movie(), movie.fileName());
}

void MoviePanelTest::variablesAreKept()
{
    MoviePanel panel;
    // A variable that was never set reads as an empty string.
    QCOMPARE(panel.GetVariable(MoviePanel::connectedVariable), QString());
    panel.SetVariable(MoviePanel::programVariable, "Zq");
    panel.SetVariable(MoviePanel::connectedVariable, "1");
    // A second set replaces the first value.
    panel.SetVariable(MoviePanel::connectedVariable, "0");
    // Reading by literal name shows that the constants stand for "_root.Program" and
    // "_root.Connected".
    QCOMPARE(panel.GetVariable("_root.Program"), QString("Zq"));
    QCOMPARE(panel.GetVariable("_root.Connected"), QString("0"));
}

QUENMAR_TEST_MAIN(MoviePanelTest)
#include "tst_moviepanel.moc"
