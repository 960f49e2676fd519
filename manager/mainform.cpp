/*
 * Returns nullptr when frontEnd() throws std::logic_error or the front end is not a frmMain.
 */
#include "manager/mainform.h"

#include "manager/frmmain.h"

#include <stdexcept>

frmMain* mainForm()
{
    try {
        return dynamic_cast<frmMain*>(&engine::frontEnd());
    } catch (const std::logic_error&) {
        return nullptr;
    }
}
