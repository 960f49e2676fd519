/*
 * Tests the prompter's message and input boxes in two modes: scripted, where a ScriptedPrompts
 * object answers prompts from a queue and records what was asked and any problems, and real, where
 * actual Qt dialogs open and are driven by whileModal. Scripts nest, with the innermost live
 * script answering until it is destroyed. An unexpected prompt must fail the test, and this is
 * checked by running this same test binary as a child process on promptNobodyExpects. The
 * application name is set once in initTestCase because prompts without a title fall back to it.
 */
#include "platform/ui/prompter.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <functional>

using namespace platform::ui;

namespace {

// Set only in the environment of the child process, so promptNobodyExpects does nothing in a
// normal run.
constexpr char failChildVariable[] = "PROMPTER_FAIL_CHILD";

// Runs `act` on the first modal dialog that opens while `show` runs.
template<typename Show>
auto whileModal(const std::function<void(QWidget*)>& act, Show show)
{
    QTimer poll;
    // Polls every 10 ms; the polling happens inside the event loop that the modal dialog started
    // within show.
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stops before acting, so act runs once, on the first modal widget found.
            poll.stop();
            act(modal);
        }
    });
    poll.start();
    // A dialog that never opens or never closes ends the test instead of hanging it.
    QTimer::singleShot(20000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    // Blocks until the dialog closes, then hands back whatever show returned.
    return show();
}

} // namespace

class TestPrompter : public QObject {
    Q_OBJECT

private slots:
    // Prompts given no title are expected to show this name.
    void initTestCase() { QCoreApplication::setApplicationName("Brisquel"); }

    void customInputBoxShowsTheProgramsWindow()
    {
        QString shownTitle;
        const auto show = [&](const QString& title) {
            shownTitle = title;
            return std::optional<QString>("from the window");
        };
        // With no script active, the supplied show function is called and, since the caption is
        // empty, it gets the application name as title.
        QCOMPARE(customInputBox("Name?", {}, "x", show), std::optional<QString>("from the window"));
        QCOMPARE(shownTitle, QString("Brisquel"));

        ScriptedPrompts script;
        script.input(QString("scripted"));
        shownTitle.clear();
        // While a script is active, show is not called at all; the scripted input is returned and
        // the prompt, with its caption and default text, is recorded.
        QCOMPARE(customInputBox("Name?", "Caption", "x", show), std::optional<QString>("scripted"));
        QVERIFY(shownTitle.isEmpty());
        QCOMPARE(script.asked().front().title, "Caption");
        QCOMPARE(script.asked().front().defaultText, "x");
        QVERIFY(script.asked().front().isInput);
    }

    void scriptedAnswersInOrder()
    {
        ScriptedPrompts script;
        script.answer(Answer::No);
        script.input(QString("typed"));
        // A null input stands for a cancelled input box and is returned as nullopt.
        script.input(std::nullopt);
        script.answer(Answer::Retry);

        QCOMPARE(messageBox("Quit?", Buttons::YesNo, Icon::Question, {}, 1), Answer::No);
        QCOMPARE(inputBox("Account:", "FTP Client[Query]", "anon"), std::optional<QString>("typed"));
        QCOMPARE(inputBox("Command:"), std::nullopt);
        QCOMPARE(messageBox("Lost", Buttons::RetryCancel, Icon::Critical, "Error"), Answer::Retry);

        const auto& asked = script.asked();
        QCOMPARE(asked.size(), 4u);
        QCOMPARE(asked[0].text, "Quit?");
        QCOMPARE(asked[0].title, "Brisquel");
        QCOMPARE(asked[0].buttons, Buttons::YesNo);
        QCOMPARE(asked[0].icon, Icon::Question);
        QCOMPARE(asked[0].defaultButton, 1);
        QVERIFY(!asked[0].isInput);
        QCOMPARE(asked[1].text, "Account:");
        QCOMPARE(asked[1].title, "FTP Client[Query]");
        QCOMPARE(asked[1].defaultText, "anon");
        QVERIFY(asked[1].isInput);
        // An empty title is recorded as the application name, just as in the first prompt.
        QCOMPARE(asked[2].title, "Brisquel");
        QCOMPARE(asked[3].title, "Error");
        // Every queued answer was used and matched its prompt, so no problems were recorded.
        QVERIFY(script.problems().isEmpty());
    }

    void scriptMismatchesAreRecorded_data()
    {
        QTest::addColumn<QString>("queued"); // "", "answer" (Yes) or "input"
        QTest::addColumn<bool>("askInput");
        QTest::addColumn<int>("problems");
        // An empty queue records one problem; every mismatch records two. The test checks the
        // count and that the first problem names the prompt.
        QTest::newRow("nothing queued for a box") << "" << false << 1;
        QTest::newRow("nothing queued for an input") << "" << true << 1;
        QTest::newRow("input queued, box asked") << "input" << false << 2;
        QTest::newRow("button queued, input asked") << "answer" << true << 2;
        QTest::newRow("button the box lacks") << "answer" << false << 2;
    }

    void scriptMismatchesAreRecorded()
    {
        QFETCH(QString, queued);
        QFETCH(bool, askInput);
        QFETCH(int, problems);
        ScriptedPrompts script;
        if (queued == "answer")
            script.answer(Answer::Yes);
        else if (queued == "input")
            script.input(QString("x"));

        // The unexpected prompt gets the default button, or a cancelled input.
        if (askInput)
            QCOMPARE(inputBox("Name?"), std::nullopt);
        else
            QCOMPARE(messageBox("Sure?", Buttons::OkCancel, Icon::None, {}, 1), Answer::Cancel);

        QCOMPARE(script.asked().size(), 1u);
        // Taking the problems empties the list; left in place, problems fail the test, as the
        // child run of promptNobodyExpects shows.
        const QStringList found = script.takeProblems();
        QCOMPARE(found.size(), problems);
        QVERIFY2(found.first().contains(askInput ? "Name?" : "Sure?"), qPrintable(found.join('|')));
        QVERIFY(script.problems().isEmpty());
    }

    void unusedAnswersAreRecorded()
    {
        ScriptedPrompts script;
        script.answer(Answer::Ok);
        // An answer queued and never used is itself a problem, counted in this exact message.
        QCOMPARE(script.problems(), QStringList {"1 queued answer(s) not used"});
        // Cleared so the unused answer is not reported again.
        script.takeProblems();
    }

    void innerScriptAnswersThenOuterAgain()
    {
        ScriptedPrompts outer;
        outer.answer(Answer::Ignore);
        {
            ScriptedPrompts inner;
            inner.answer(Answer::Abort);
            // The inner script, created last, answers while it lives, and the outer script's
            // queued Ignore is left untouched.
            QCOMPARE(messageBox("inner", Buttons::AbortRetryIgnore), Answer::Abort);
            QCOMPARE(inner.asked().size(), 1u);
        }
        // Once the inner script is gone, the outer one answers again.
        QCOMPARE(messageBox("outer", Buttons::AbortRetryIgnore), Answer::Ignore);
        QCOMPARE(outer.asked().size(), 1u);
    }

    void unexpectedPromptFailsTheTest()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(failChildVariable, "1");
        QProcess child;
        child.setProcessEnvironment(environment);
        // Starts this same test binary, running only promptNobodyExpects, with the variable set
        // that lets it run.
        child.start(QCoreApplication::applicationFilePath(), {"promptNobodyExpects"});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray output = child.readAllStandardOutput();
        QVERIFY2(child.exitCode() != 0, output.constData());
        // The child must exit with a non-zero code and print a failure naming the unexpected box.
        QVERIFY2(output.contains("FAIL!") && output.contains("unexpected message box \"Surprise\""), output.constData());
    }

    // Not a test of its own: run as a child by unexpectedPromptFailsTheTest, where it must fail.
    void promptNobodyExpects()
    {
        // Without the variable this is a normal run, where the unanswered prompt would fail the
        // suite, so it is skipped.
        if (!qEnvironmentVariableIsSet(failChildVariable))
            QSKIP("runs only as a child of unexpectedPromptFailsTheTest");
        ScriptedPrompts script;
        messageBox("Surprise");
    }

    void realMessageBox_data()
    {
        QTest::addColumn<Buttons>("buttons");
        // An index into the buttons in order; pressing Enter activates the default button.
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<Answer>("onEnter");
        QTest::newRow("ok") << Buttons::Ok << 0 << Answer::Ok;
        QTest::newRow("no by default") << Buttons::YesNo << 1 << Answer::No;
        QTest::newRow("third of three") << Buttons::YesNoCancel << 2 << Answer::Cancel;
        QTest::newRow("retry of abort-retry-ignore") << Buttons::AbortRetryIgnore << 1 << Answer::Retry;
        // Index 5 is out of range for two buttons, so the first one, Ok, stays the default.
        QTest::newRow("index out of range") << Buttons::OkCancel << 5 << Answer::Ok;
    }

    void realMessageBox()
    {
        QFETCH(Buttons, buttons);
        QFETCH(int, defaultButton);
        QFETCH(Answer, onEnter);
        QString title;
        int buttonCount = 0;
        Qt::TextFormat format = Qt::AutoText;
        const Answer answer = whileModal(
            [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                title = box->windowTitle();
                buttonCount = int(box->buttons().size());
                format = box->textFormat();
                // Enter presses the default button, which is what the row's onEnter checks.
                QTest::keyClick(box, Qt::Key_Return);
            },
            [&] { return messageBox("<b>not bold</b>", buttons, Icon::Warning, {}, defaultButton); });
        QCOMPARE(answer, onEnter);
        QCOMPARE(title, "Brisquel");
        // The box shows exactly the buttons that answersOf lists for this set.
        QCOMPARE(buttonCount, int(answersOf(buttons).size()));
        QCOMPARE(format, Qt::PlainText);
    }

    void realInputBox()
    {
        const auto typed = whileModal(
            [](QWidget* modal) {
                auto* dialog = qobject_cast<QInputDialog*>(modal);
                QVERIFY(dialog);
                QCOMPARE(dialog->textValue(), "start");
                QCOMPARE(dialog->windowTitle(), "Remote Server Custom Command");
                dialog->setTextValue("LIST");
                dialog->accept();
            },
            [] { return inputBox("Command:", "Remote Server Custom Command", "start"); });
        // The default text appears in the field, and the text typed over it is returned when the
        // dialog is accepted.
        QCOMPARE(typed, std::optional<QString>("LIST"));

        // Rejecting the dialog gives nullopt rather than an empty string.
        const auto cancelled = whileModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); },
            [] { return inputBox("Command:"); });
        QCOMPARE(cancelled, std::nullopt);

        const auto secret = whileModal(
            [](QWidget* modal) {
                auto* dialog = qobject_cast<QInputDialog*>(modal);
                QVERIFY(dialog);
                QCOMPARE(dialog->textEchoMode(), QLineEdit::Password);
                dialog->setTextValue("pw");
                dialog->accept();
            },
            [] { return inputBox("Password:", {}, {}, nullptr, Echo::Password); });
        QCOMPARE(secret, std::optional<QString>("pw"));
    }
};

QUENMAR_TEST_MAIN(TestPrompter)
#include "tst_prompter.moc"
