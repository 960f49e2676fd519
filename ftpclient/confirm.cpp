/*
 * Asks a Yes/No question; only an explicit Yes counts as consent.
 */
#include "ftpclient/confirm.h"

#include "platform/ui/prompter.h"

bool Confirmed(const QString& question)
{
    using namespace platform::ui;
    return messageBox(question, Buttons::YesNo, Icon::Question, ConfirmCaption) == Answer::Yes;
}
