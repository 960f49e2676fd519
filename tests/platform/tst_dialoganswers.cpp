/*
 * Tests DialogAnswers, which answers dialogs and windows from a queue of text lines such as
 * "button No", "save-as <path>", "press <label>", "type <name> <text>", "select <name> <row>" and
 * "hold". Each test builds a DialogAnswers from its lines, then opens a message box, a file dialog
 * or an ordinary window and checks what was clicked, typed or chosen. remaining() shows which
 * lines are still unused, since lines are used strictly in order. When the queue is empty, or the
 * next line is of the wrong kind, the dialog is closed as cancelled or rejected instead of being
 * left waiting.
 */
#include "platform/ui/dialoganswers.h"
#include "platform/ui/prompter.h"
#include "tests/support/testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::DialogAnswers;

class TestDialogAnswers : public QObject {
    Q_OBJECT

private slots:
    // With the variable unset there are no answers. A file named by it yields its lines with the
    // comment line and the blank line dropped and surrounding spaces trimmed.
    void onlyAskedForByTheEnvironment()
    {
        // Cleared first so that a value already in the environment cannot make fromEnvironment
        // find answers.
        qunsetenv(DialogAnswers::FileVariable);
        QVERIFY(!DialogAnswers::fromEnvironment());
        QTemporaryDir dir;
        QFile file(dir.filePath("answers"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# for the test\n\nbutton No\n  save-as /tmp/x.zip  \n");
        file.close();
        qputenv(DialogAnswers::FileVariable, file.fileName().toUtf8());
        const auto answers = DialogAnswers::fromEnvironment();
        // Cleared again at once so that later tests in the same process do not pick up this file.
        qunsetenv(DialogAnswers::FileVariable);
        QVERIFY(answers);
        QCOMPARE(answers->remaining(), QStringList({"button No", "save-as /tmp/x.zip"}));
    }

    void answersEachDialogInTurn()
    {
        QTemporaryDir dir;
        const QString chosen = dir.filePath("chosen.zip");
        // A bare "save-as" with no path is used up by the third dialog, which is rejected, as the
        // two checks after it show.
        DialogAnswers answers({"button No", "save-as " + chosen, "save-as"});
        QCOMPARE(platform::ui::messageBox("Overwrite?", Buttons::YesNoCancel), Answer::No);

        QFileDialog save;
        save.setAcceptMode(QFileDialog::AcceptSave);
        save.setOption(QFileDialog::DontUseNativeDialog);
        save.setDirectory(dir.path());
        QCOMPARE(save.exec(), int(QDialog::Accepted));
        QCOMPARE(save.selectedFiles(), QStringList({chosen}));

        QFileDialog cancelled;
        cancelled.setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(cancelled.exec(), int(QDialog::Rejected));
        QVERIFY(answers.remaining().isEmpty());

        // Nothing left to answer with: the dialog is closed rather than left waiting.
        QCOMPARE(platform::ui::messageBox("Anyone?", Buttons::OkCancel), Answer::Cancel);
    }

    // A person's click on a window that is no dialog, once the window shows the button.
    void pressesAShownButton()
    {
        QWidget window;
        // The wrong button adds 100, so pressing it would show as a jump well past 1. The '&'
        // mnemonics are not in the answer text, so labels are matched without them.
        auto* later = new QPushButton("Download &Later", &window);
        auto* begin = new QPushButton("&Begin Download", &window);
        int clicks = 0;
        connect(later, &QPushButton::clicked, this, [&] { clicks += 100; });
        connect(begin, &QPushButton::clicked, this, [&] { ++clicks; });
        DialogAnswers answers({"press Begin Download", "button Ok"});
        // Nothing is pressed while the window is hidden, even after 100 ms. The press waits until
        // the button is shown.
        QTest::qWait(100);
        QCOMPARE(clicks, 0);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(clicks, 1, 5000);
        // Only the press is used. "button Ok" stays queued for the message box that follows.
        QCOMPARE(answers.remaining(), QStringList({"button Ok"}));
        QCOMPARE(platform::ui::messageBox("Done", Buttons::Ok), Answer::Ok);
    }

    // Inside an open dialog as a person clicks there: a tab, then a box on that tab. The dialog
    // worked in is not closed for want of an answer afterwards.
    void pressesInAnOpenDialog()
    {
        QDialog dialog;
        auto* tabs = new QTabBar(&dialog);
        tabs->addTab("Information");
        tabs->addTab("&Proxy");
        // The box is hidden until the second tab becomes current, so "press Use PASV" can only
        // land after "press Proxy" has switched tabs.
        auto* box = new QCheckBox("Use PASV", &dialog);
        box->hide();
        connect(tabs, &QTabBar::currentChanged, box, [box](int tab) { box->setVisible(tab == 1); });
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(tabs);
        layout->addWidget(box);
        DialogAnswers answers({"press Proxy", "press Use PASV"});
        QTimer done;
        // Polls every 10 ms and accepts 200 ms after the box is checked. The 10 s reject bounds
        // the test if the presses never land, and it would make exec return Rejected.
        connect(&done, &QTimer::timeout, &dialog, [&] {
            if (box->isChecked())
                QTimer::singleShot(200, &dialog, &QDialog::accept);
        });
        done.start(10);
        QTimer::singleShot(10000, &dialog, &QDialog::reject);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY(answers.remaining().isEmpty());
    }

    void holdLeavesTheDialogOpen()
    {
        // "hold" is used up by this dialog without closing it. The timer accepts the dialog after
        // 300 ms, and "button Ok" is left unused.
        DialogAnswers answers({"hold", "button Ok"});
        QDialog dialog;
        QTimer::singleShot(300, &dialog, &QDialog::accept);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(answers.remaining(), QStringList({"button Ok"}));
    }

    // What a person types and selects, in turn, once the window shows the box or the row.
    void typesAndSelectsInAShownWindow()
    {
        QWidget window;
        auto* name = new QLineEdit(&window);
        name->setObjectName("txtName");
        auto* path = new QComboBox(&window);
        path->setObjectName("cboPath");
        path->setEditable(true);
        auto* rows = new QListWidget(&window);
        rows->setObjectName("lstRows");
        rows->addItems({"one", "two"});
        auto* go = new QPushButton("Go", &window);
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* widget : std::initializer_list<QWidget*>{name, path, rows, go})
            layout->addWidget(widget);
        QStringList selectedWhenPressed;
        connect(go, &QPushButton::clicked, this, [&] {
            for (QListWidgetItem* item : rows->selectedItems())
                selectedWhenPressed << item->text();
        });
        // Widgets are named by objectName. Everything after the name is the value, spaces
        // included, so the first line types "two words".
        DialogAnswers answers({"type txtName two words", "type cboPath /a/b", "select lstRows three", "press Go"});
        QTest::qWait(100);
        QCOMPARE(answers.remaining().size(), 4);
        window.show();
        // Both "type" lines are applied once the window shows. The "select" line stops the queue
        // at 2 because "three" is not a row yet.
        QTRY_COMPARE_WITH_TIMEOUT(answers.remaining().size(), 2, 5000);
        QCOMPARE(name->text(), QString("two words"));
        QCOMPARE(path->currentText(), QString("/a/b"));
        // A row that is not there yet is waited for.
        QTest::qWait(100);
        QCOMPARE(answers.remaining().size(), 2);
        // Row "one" is selected first. The expected list holds only "three", so selecting a row
        // replaces the earlier selection instead of adding to it.
        rows->item(0)->setSelected(true);
        rows->addItem("three");
        QTRY_COMPARE_WITH_TIMEOUT(selectedWhenPressed, QStringList({"three"}), 5000);
        QVERIFY(answers.remaining().isEmpty());
    }

    void anAnswerOfTheWrongKindClosesTheDialog()
    {
        // A save-as line cannot answer a message box. The box gets Cancel, and the line stays
        // queued.
        DialogAnswers answers({"save-as /tmp/a.zip"});
        QCOMPARE(platform::ui::messageBox("Retry?", Buttons::RetryCancel), Answer::Cancel);
        QCOMPARE(answers.remaining(), QStringList({"save-as /tmp/a.zip"}));
    }
};

QUENMAR_TEST_MAIN(TestDialogAnswers)
#include "tst_dialoganswers.moc"
