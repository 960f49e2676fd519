#pragma once

// The scheduled start of the queue: the timer's tick asks the schedule window and, when the
// time has come, starts every waiting queue row.

class ExtraTimer;
class QWidget;
class frmSchedule;

// Starts the queue rows that are neither refused nor done (percent text "0 %" or "100%").
void RunSchedule();

// The body of the main window's ExtraTimer1_Timer.
void runScheduleTick(frmSchedule& schedule, ExtraTimer& timer, QWidget* mainWindow);
