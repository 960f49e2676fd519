/*
 * Tests Skin, which loads a skin file of [element] sections and applies the Style entries of a
 * section to a widget as its style sheet. Skin::appliedElement then reports which element a widget
 * carries. An element with TitleButtons also gives a window a SkinnedWindow bar, with a Title
 * label and named buttons that raise buttonClicked. skinControlsByKind walks a window's controls
 * and asks a caller's function which element each control kind gets. The last test loads the skin
 * file from the source folder named by QUENMAR_SOURCE_DIR.
 */
#include "platform/ui/skin.h"
#include "platform/ui/skinwalk.h"
#include "tests/support/testenvironment.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

using platform::ui::Skin;
using platform::ui::SkinnedWindow;

class TestSkin : public QObject {
    Q_OBJECT

private:
    // The temporary folder lives as long as the test object, and every slot writes its skin to the
    // same test.skn in it.
    QTemporaryDir dir_;

    QString writeSkin(const QByteArray& text)
    {
        const QString path = dir_.filePath("test.skn");
        QFile file(path);
        // Truncate keeps a shorter skin from carrying the tail end of the previous one.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        return path;
    }

private slots:
    void stylesJoinInOrderAndNamesIgnoreCase()
    {
        Skin skin;
        // Style1 and Style2 are joined with a newline in that order, and Other is not part of the
        // style sheet.
        QVERIFY(skin.loadSkin(writeSkin("[Button]\r\nStyle1=QPushButton { color: red; }\r\nOther=x\r\n"
                                        "Style2=QPushButton:hover { color: blue; }\r\n")));
        QPushButton button;
        // The lower-case "button" finds the [Button] section.
        QVERIFY(skin.applySkin(&button, "button"));
        QCOMPARE(button.styleSheet(), QString("QPushButton { color: red; }\nQPushButton:hover { color: blue; }"));
        QCOMPARE(Skin::appliedElement(&button), QString("button"));
    }

    void missingFileOrElementChangesNothing()
    {
        Skin skin;
        QVERIFY(!skin.loadSkin(dir_.filePath("absent.skn")));
        QPushButton button;
        button.setStyleSheet("QPushButton { color: green; }");
        // With no skin loaded, applying fails, and the widget keeps its own style sheet and
        // carries no element.
        QVERIFY(!skin.applySkin(&button, "Button"));
        QCOMPARE(button.styleSheet(), QString("QPushButton { color: green; }"));
        QVERIFY(Skin::appliedElement(&button).isEmpty());

        QVERIFY(skin.loadSkin(writeSkin("[Label]\r\nStyle=QLabel { color: red; }\r\n")));
        QVERIFY(!skin.applySkin(&button, "Button"));
        // A null widget is refused.
        QVERIFY(!skin.applySkin(nullptr, "Label"));
        QCOMPARE(button.styleSheet(), QString("QPushButton { color: green; }"));

        // A skin that cannot be read leaves the skin empty, not the old one in force.
        QVERIFY(!skin.loadSkin(dir_.filePath("absent.skn")));
        QLabel label;
        QVERIFY(!skin.applySkin(&label, "Label"));
    }

    void titleBarHasTitlePartAndButtonsThatRaiseTheEvent()
    {
        Skin skin;
        // secondForm asks for Tray and Help buttons in a title bar, while Plain has no
        // TitleButtons.
        QVERIFY(skin.loadSkin(writeSkin("[secondForm]\r\nTitleButtons=Tray, Help\r\nStyle1=QWidget { }\r\n"
                                        "[Plain]\r\nStyle1=QWidget { }\r\n")));
        QWidget window;
        window.setWindowTitle("Downloading");
        auto* layout = new QVBoxLayout(&window);
        auto* content = new QPushButton("content", &window);
        layout->addWidget(content);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The margins are recorded before the bar is added, so they can be compared once the bar
        // is taken away.
        const QMargins designed = window.contentsMargins();
        QVERIFY(skin.applySkin(&window, "secondForm"));
        SkinnedWindow* skinned = Skin::skinnedWindow(&window);
        QVERIFY(skinned);
        auto* title = qobject_cast<QLabel*>(skinned->part("Title"));
        QVERIFY(title);
        QCOMPARE(title->text(), QString("Downloading"));
        // The Title label follows later changes of the window title.
        window.setWindowTitle("Done");
        QCOMPARE(title->text(), QString("Done"));
        // Minimize is not listed in TitleButtons, so that part does not exist.
        QVERIFY(!skinned->part("Minimize"));

        // The window's own controls move below the bar.
        QTRY_VERIFY(content->geometry().top() >= title->parentWidget()->height());

        auto* tray = qobject_cast<QToolButton*>(skinned->part("Tray"));
        QVERIFY(tray);
        QVERIFY(!tray->isVisible()); // nobody listens yet
        // The connection made by QSignalSpy is enough to make the Tray button visible.
        QSignalSpy clicked(skinned, &SkinnedWindow::buttonClicked);
        QVERIFY(tray->isVisible());

        // Applying the element again keeps the bar and whoever listens to it.
        QVERIFY(skin.applySkin(&window, "secondForm"));
        // The bar object is kept, so the spy stays connected and counts the click made below.
        QCOMPARE(Skin::skinnedWindow(&window), skinned);
        QTest::mouseClick(qobject_cast<QToolButton*>(skinned->part("Tray")), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        // The first argument of buttonClicked is the button's name.
        QCOMPARE(clicked.first().first().toString(), QString("Tray"));

        // An element without a title bar takes the bar away and gives its room back.
        QVERIFY(skin.applySkin(&window, "Plain"));
        QVERIFY(!Skin::skinnedWindow(&window));
        QCOMPARE(window.contentsMargins(), designed);
    }

    void walkerTakesTheCallersMapping()
    {
        Skin skin;
        QVERIFY(skin.loadSkin(writeSkin("[Frame]\r\nStyle=a{}\r\n[NoFrame]\r\nStyle=b{}\r\n[checkBox]\r\nStyle=c{}\r\n")));
        QWidget window;
        auto* boxed = new QGroupBox("boxed", &window);
        auto* flat = new QGroupBox("flat", &window);
        flat->setFlat(true);
        auto* check = new QCheckBox("inside", flat);
        // The mapping names an element only for the Frame kind, picking Frame or NoFrame by the
        // flatness of the group box. An empty string leaves a control unskinned, which is why the
        // check box stays bare although [checkBox] exists.
        platform::ui::skinControlsByKind(window, skin, [](platform::ui::ControlKind kind, const QWidget& control) {
            if (kind == platform::ui::ControlKind::Frame)
                return QString(static_cast<const QGroupBox&>(control).isFlat() ? "NoFrame" : "Frame");
            return QString();
        });
        QCOMPARE(Skin::appliedElement(boxed), QString("Frame"));
        QCOMPARE(Skin::appliedElement(flat), QString("NoFrame"));
        QVERIFY(Skin::appliedElement(check).isEmpty());
    }

    void shippedSkinHasEveryElementTheProgramsUse()
    {
        // The test fails if Qt warns that it could not parse a style sheet. The grab at the end
        // forces that parsing.
        QTest::failOnWarning(QRegularExpression("Could not parse"));
        const QString path = qEnvironmentVariable("QUENMAR_SOURCE_DIR") + "/resources/Plemmet.skn";
        Skin skin;
        QVERIFY2(skin.loadSkin(path), qPrintable(path));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Every element the programs use must exist in the skin and must apply to a push button.
        for (const char* element : {"Main", "secondForm", "Button", "Label", "Frame", "NoFrame", "checkBox", "radioBox",
                                    "StatusBar", "Tab"}) {
            QVERIFY2(skin.hasElement(element), element);
            auto* control = new QPushButton(element);
            layout->addWidget(control);
            QVERIFY(skin.applySkin(control, element));
        }
        QVERIFY(skin.applySkin(&window, "secondForm"));
        // The shipped secondForm must give the window a Tray button.
        QVERIFY(Skin::skinnedWindow(&window)->part("Tray"));
        window.grab(); // style sheets are parsed when the widgets are polished
    }
};

QUENMAR_TEST_MAIN(TestSkin)
#include "tst_skin.moc"
