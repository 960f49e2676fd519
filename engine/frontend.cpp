/*
 * Keeps the FrontEnd the engine reaches through frontEnd(), which throws until setFrontEnd
 * installs a non-null one; the pointer is not owned here.
 */
#include "engine/frontend.h"

#include <stdexcept>

namespace engine {

namespace {
FrontEnd* currentFrontEnd = nullptr;
}

FrontEnd& frontEnd()
{
    if (!currentFrontEnd)
        throw std::logic_error("no front end installed");
    return *currentFrontEnd;
}

void setFrontEnd(FrontEnd* frontEnd)
{
    currentFrontEnd = frontEnd;
}

} // namespace engine
