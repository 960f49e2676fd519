#pragma once

// Scripted answers to a program's modal dialogs, for tests that run a program as a separate
// process. A program takes them only when QUENMAR_TEST_DIALOG_ANSWERS names a file and it runs
// on the offscreen platform, which no person sees; a person's run never answers a dialog itself.
//
// The file holds one answer a line, used in order, one per dialog that opens:
//   save-as PATH    the save-as dialog takes PATH
//   save-as         the save-as dialog is cancelled
//   button NAME     the message box's button Ok, Cancel, Yes, No, Retry, Abort or Ignore
//   hold            the dialog stays open unanswered, as with a person who has gone away
//   press TEXT      the button or tab TEXT (its "&" left out) is clicked once it can be, as a
//                   person would: in the open dialog while there is one, else in a shown window
//   type NAME TEXT  the shown box named NAME (a line edit, or an editable combo box) takes TEXT
//                   once it can, in the open dialog or else in a shown window
//   select NAME TEXT  in the shown list named NAME, the row whose first column shows TEXT
//                   becomes the only one selected, once the list shows it
// Blank lines and lines starting with "#" are skipped. A dialog without a fitting answer is
// closed unanswered and reported on standard error, so the program never waits for nobody.
// Holding a dialog, and using the last answer, are said on standard error too.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

class QWidget;

namespace platform::ui {

class DialogAnswers : public QObject {
    Q_OBJECT
public:
    static constexpr const char* FileVariable = "QUENMAR_TEST_DIALOG_ANSWERS";

    // The answers the environment asks for; nullptr when it asks for none.
    static std::unique_ptr<DialogAnswers> fromEnvironment();

    explicit DialogAnswers(QStringList answers, QObject* parent = nullptr);

    // Answers not used yet.
    const QStringList& remaining() const { return answers_; }

private:
    void answerOpenDialog();
    // What a person does in a window: whether the first answer is a press, type or select that
    // was carried out, within dialog, or in any shown window when dialog is nullptr.
    bool actOnShownWindow(QWidget* dialog);
    // True when the answer fitted the dialog.
    bool answer(QWidget& dialog, const QString& line);
    void takeFirst();

    QStringList answers_;
    QTimer poll_;
    QPointer<QWidget> lastAnswered_;
};

} // namespace platform::ui
