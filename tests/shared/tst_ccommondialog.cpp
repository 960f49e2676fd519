/*
 * Tests that cCommonDialog's save dialog shows the preset title, name and filters and hands back
 * the chosen path, file title and filter. They also check that a cancel empties those results, or
 * raises CommonDialogError when CancelError is set, that an existing file triggers a question only
 * with the overwrite flag, and that CentreDialog centres one widget's frame over another's.
 * ShowSave blocks in a modal loop, so each test first arms onNextModal. Its polling timer then
 * finds the window, drives it from inside that loop and closes it if it is still open. Passing the
 * first window as previous lets a nested call reach a second window opened from it.
 */
#include "shared/ccommondialog.h"
#include "tests/support/testenvironment.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace {

// Runs action on the next modal window other than previous; gives up after a few seconds by
// rejecting whatever is open so that a failing test never hangs.
void onNextModal(std::function<void(QWidget*)> action, QWidget* previous = nullptr)
{
    // Owned by the application, so one still waiting when the test ends is freed with it.
    auto* timer = new QTimer(qApp);
    // A shared counter, because the lambda captures by value and must still count ticks across
    // calls; 500 ticks of 10 ms give roughly five seconds.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != previous) {
            // The timer is stopped before action runs, because action may open a nested modal loop
            // in which further ticks would fire again. The timer is deleted only later, since this
            // lambda is still running on it.
            timer->deleteLater();
            timer->stop();
            // action may close and destroy the window, and the guarded pointer then reads as null
            // instead of dangling.
            const QPointer<QWidget> watched(modal);
            action(modal);
            // A check that failed inside action leaves the window open; close it so exec returns.
            if (auto* dialog = qobject_cast<QDialog*>(watched.data()); dialog && dialog->isVisible())
                dialog->reject();
        } else if (++*tries > 500) {
            timer->deleteLater();
            timer->stop();
            // modal may be null or a window that is not a dialog; the cast gives null for both, so
            // only a real dialog is rejected.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    });
    timer->start(10);
}

// Returns null when the window is not a file dialog, after logging the class that was found
// instead.
QFileDialog* fileDialog(QWidget* modal)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog)
        qWarning("expected the save-as dialog, got %s", modal->metaObject()->className());
    return dialog;
}

// QFileDialog hides accept(); it checks the name (and asks about overwriting) there.
void accept(QFileDialog* dialog)
{
    static_cast<QDialog*>(dialog)->accept();
}

// The name box is looked up among the dialog's children by object name, so this works only when
// the dialog is built from widgets; QVERIFY returns early from here when it is absent.
void typeName(QFileDialog* dialog, const QString& name)
{
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit);
    edit->setText(name);
}

} // namespace

class TestCommonDialog : public QObject {
    Q_OBJECT

private:
    // One temporary directory serves every test of this object; files created there are removed
    // with it.
    QTemporaryDir dir_;

private slots:
    void presetNameComesBackAsFullPath()
    {
        cCommonDialog dialog;
        dialog.DialogTitle = "[Save file to?]";
        // Filter holds label and pattern pairs joined by "|"; the dialog shows each pair as one
        // name filter.
        dialog.Filter = "All Files(*.*)|*.*";
        dialog.InitDir = dir_.path();
        dialog.fileName = "setup.exe";
        QString shownName;
        QStringList shownFilters;
        QString shownTitle;
        onNextModal([&](QWidget* modal) {
            QFileDialog* box = fileDialog(modal);
            shownTitle = box->windowTitle();
            shownName = box->findChild<QLineEdit*>("fileNameEdit")->text();
            shownFilters = box->nameFilters();
            accept(box);
        });
        dialog.ShowSave();
        QCOMPARE(shownTitle, QString("[Save file to?]"));
        QCOMPARE(shownName, QString("setup.exe"));
        QCOMPARE(shownFilters, QStringList{"All Files(*.*) (*)"}); // every file, with or without a dot
        QCOMPARE(dialog.fileName, dir_.filePath("setup.exe"));
        QCOMPARE(dialog.FileTitle, QString("setup.exe"));
        QCOMPARE(dialog.FilterIndex, 1);
        QCOMPARE(dialog.Filter, QString("All Files(*.*)|*.*"));
    }

    // First run: index 2 preselects "All Files", and afterwards Filter is cut down to just the
    // chosen pair while the index stays 2. Second run: the user picks the first filter, so "notes"
    // gains the DefaultExt to become notes.txt, and the index becomes 1.
    void chosenFilterAndDefaultExtension()
    {
        cCommonDialog dialog;
        dialog.Filter = "Text: notes(*.txt)|*.txt|All Files(*.*)|*.*";
        dialog.FilterIndex = 2;
        dialog.InitDir = dir_.path();
        onNextModal([&](QWidget* modal) {
            typeName(fileDialog(modal), "kept");
            accept(fileDialog(modal));
        });
        dialog.ShowSave();
        QCOMPARE(dialog.FilterIndex, 2);
        QCOMPARE(dialog.Filter, QString("All Files(*.*)|*.*"));

        // Filter and FilterIndex are reset, because the first run replaced Filter with the single
        // chosen pair.
        dialog.Filter = "Text: notes(*.txt)|*.txt|All Files(*.*)|*.*";
        dialog.FilterIndex = 2;
        dialog.DefaultExt = "txt";
        onNextModal([&](QWidget* modal) {
            QFileDialog* box = fileDialog(modal);
            box->selectNameFilter(box->nameFilters().first());
            typeName(box, "notes");
            accept(box);
        });
        dialog.ShowSave();
        QCOMPARE(dialog.fileName, dir_.filePath("notes.txt"));
        QCOMPARE(dialog.FilterIndex, 1);
        QCOMPARE(dialog.Filter, QString("Text: notes(*.txt)|*.txt"));
    }

    // A cancel clears fileName, FileTitle and Filter, and zeroes FilterIndex and flags, whatever
    // they held before.
    void cancelEmptiesTheResult()
    {
        cCommonDialog dialog;
        dialog.fileName = "setup.exe";
        dialog.FileTitle = "setup.exe";
        dialog.Filter = "All Files(*.*)|*.*";
        dialog.flags = cCommonDialog::cdlOFNOverwritePrompt;
        onNextModal([](QWidget* modal) { fileDialog(modal)->reject(); });
        dialog.ShowSave();
        QCOMPARE(dialog.fileName, QString());
        QCOMPARE(dialog.FileTitle, QString());
        QCOMPARE(dialog.Filter, QString());
        QCOMPARE(dialog.FilterIndex, 0);
        QCOMPARE(dialog.flags, 0);

        // The same object is reused, so this second cancel starts from the emptied state left by
        // the first one.
        dialog.CancelError = true;
        onNextModal([](QWidget* modal) { fileDialog(modal)->reject(); });
        try {
            dialog.ShowSave();
            QFAIL("a cancel with CancelError must raise");
        } catch (const CommonDialogError& error) {
            QCOMPARE(error.number(), 20001);
            QCOMPARE(QString(error.what()), QString("User selected cancel."));
            QVERIFY(error.source().endsWith(".cCommonDialog"));
        }
    }

    void overwritePromptAsksBeforeAnExistingFile()
    {
        // An empty file is enough; the question depends only on the chosen name already existing.
        const QString existing = dir_.filePath("present.bin");
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        cCommonDialog asking;
        asking.InitDir = dir_.path();
        asking.fileName = "present.bin";
        asking.flags = cCommonDialog::cdlOFNOverwritePrompt;
        bool asked = false;
        onNextModal([&](QWidget* modal) {
            QFileDialog* box = fileDialog(modal);
            // The question must be armed before accept, because accept opens it in its own
            // blocking loop. previous keeps the file dialog itself from being taken for the
            // question.
            onNextModal(
                [&](QWidget* question) {
                    auto* message = qobject_cast<QMessageBox*>(question);
                    asked = message != nullptr;
                    if (message)
                        message->button(QMessageBox::Yes)->click();
                },
                box);
            accept(box);
        });
        asking.ShowSave();
        QVERIFY(asked);
        QCOMPARE(asking.fileName, existing);

        cCommonDialog quiet;
        quiet.InitDir = dir_.path();
        quiet.fileName = "present.bin";
        onNextModal([&](QWidget* modal) { accept(fileDialog(modal)); });
        quiet.ShowSave();
        QCOMPARE(quiet.fileName, existing);
    }

    // The odd sizes exercise the integer halving. If each frame matched its set geometry, left
    // would be 100 + (400 - 101) / 2 = 249.
    void centreDialogOverItsTarget()
    {
        QWidget target;
        target.setGeometry(100, 100, 400, 300);
        QWidget box;
        box.resize(101, 51);
        cCommonDialog::CentreDialog(&box, &target);
        const QRect frame = target.frameGeometry();
        QCOMPARE(box.frameGeometry().left(), frame.left() + (frame.width() - box.frameGeometry().width()) / 2);
        QCOMPARE(box.frameGeometry().top(), frame.top() + (frame.height() - box.frameGeometry().height()) / 2);
    }
};

QUENMAR_TEST_MAIN(TestCommonDialog)
#include "tst_ccommondialog.moc"
