#include "platform/ui/skin.h"
#include "platform/ui/skinlabel.h"
#include "shared/skinning.h"
#include "tests/support/testenvironment.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Records each apply; the control named "broken" fails as a control without a handle would.
class RecordingSkin : public platform::ui::Skin {
public:
    QStringList applied;

    bool applySkin(QWidget* target, const QString& element) override
    {
        if (target->objectName() == "broken")
            throw std::runtime_error("no handle");
        applied << target->objectName() + '=' + element;
        return Skin::applySkin(target, element);
    }
};

} // namespace

class TestSkinning : public QObject {
    Q_OBJECT

private slots:
    void everyKindGetsItsElementInControlOrder()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("Plemmet.skn"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (const char* element : {"Button", "Label", "Frame", "checkBox", "radioBox", "StatusBar", "Tab"})
            file.write(QByteArray("[") + element + "]\r\nStyle=QWidget { }\r\n");
        file.close();
        RecordingSkin skin;
        QVERIFY(skin.loadSkin(file.fileName()));

        QWidget window;
        auto named = [](QWidget* widget, const char* name) {
            widget->setObjectName(name);
            return widget;
        };
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(named(new QPushButton("OK"), "cmdOK"));
        layout->addWidget(named(new QLabel("plain"), "lblPlain"));
        layout->addWidget(named(new platform::ui::SkinLabel("skinned"), "lblStatus"));
        layout->addWidget(named(new QPushButton("broken"), "broken"));
        auto* frame = new QGroupBox("Options");
        frame->setObjectName("fraOptions");
        auto* inner = new QVBoxLayout(frame);
        inner->addWidget(named(new QCheckBox("check"), "chkAll"));
        inner->addWidget(named(new QRadioButton("option"), "optOne"));
        inner->addWidget(named(new QLineEdit, "txtHost"));
        layout->addWidget(frame);
        auto* tabs = new QTabWidget;
        tabs->setObjectName("tabMain");
        tabs->addTab(named(new QWidget, "pageOne"), "One");
        layout->addWidget(tabs);
        layout->addWidget(named(new QTabBar, "tabStrip"));
        layout->addWidget(named(new QStatusBar, "sbStatus"));
        auto* child = new QDialog(&window); // a window of its own, not a control of this one
        named(new QPushButton("other", child), "cmdOther");

        ApplySkinToControls(&window, skin);
        QCOMPARE(skin.applied, (QStringList{"cmdOK=Button", "lblStatus=Label", "fraOptions=Frame", "chkAll=checkBox",
                                            "optOne=radioBox", "tabMain=Tab", "tabStrip=Tab", "sbStatus=StatusBar"}));
        QCOMPARE(platform::ui::Skin::appliedElement(window.findChild<QWidget*>("chkAll")), QString("checkBox"));
        QVERIFY(platform::ui::Skin::appliedElement(window.findChild<QWidget*>("broken")).isEmpty());
        QVERIFY(platform::ui::Skin::appliedElement(window.findChild<QWidget*>("lblPlain")).isEmpty());

        // A main window's SkinForm leaves status bars alone.
        RecordingSkin form;
        QVERIFY(form.loadSkin(file.fileName()));
        SkinFormControls(&window, form);
        QCOMPARE(form.applied, (QStringList{"cmdOK=Button", "lblStatus=Label", "fraOptions=Frame", "chkAll=checkBox",
                                           "optOne=radioBox", "tabMain=Tab", "tabStrip=Tab"}));

        RecordingSkin empty;
        QWidget bare;
        new QLineEdit(&bare);
        ApplySkinToControls(&bare, empty);
        QVERIFY(empty.applied.isEmpty());
    }
};

QUENMAR_TEST_MAIN(TestSkinning)
#include "tst_skinning.moc"
