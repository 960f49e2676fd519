#pragma once

// The receiver window: a hidden top-level window whose title the click monitor looks for. The
// monitor sets the text of its first child, the text box txtChager, to the URL of a clicked
// download link and waits until the intake of that URL has finished.

#include "platform/winbus/windowserver.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;

class frmZqLocater : public QWidget {
    Q_OBJECT
public:
    // The one receiver window of the program, created on first use.
    static frmZqLocater& instance();
    static bool isLoaded();

    // Loads the window hidden and skinned and makes it reachable for the click monitor. A
    // failure to publish it is logged; the program runs on without the click monitor.
    void Load();
    // No longer reachable; URLs still waiting to be taken are left to their browsers.
    void Unload();

    // URLs of other browsers that wait while an intake runs; each is taken after it.
    std::size_t waitingHandOvers() const { return bus_.waitingDeliveries(); }

    QLineEdit* txtChager;

    void txtChager_Change();

private:
    explicit frmZqLocater(QWidget* parent = nullptr);
    static QPointer<frmZqLocater>& window();

    platform::winbus::WindowServer bus_;
    bool loaded_ = false;
};
