#include "engine/secondformskin.h"

#include "engine/frontend.h"
#include "platform/ui/skin.h"
#include "shared/utilities.h"

#include <QWidget>

platform::ui::Skin& skinSecondForm(QWidget* window)
{
    // A window loaded again (download windows are reused) keeps its one skinning control.
    auto* skin = window->findChild<platform::ui::Skin*>(QStringLiteral("Skin1"), Qt::FindDirectChildrenOnly);
    if (!skin) {
        skin = new platform::ui::Skin(window);
        skin->setObjectName(QStringLiteral("Skin1"));
    }
    skin->loadSkin(GetAppFilePath(QStringLiteral("Plemmet.skn")));
    skin->applySkin(window, QStringLiteral("secondForm"));
    engine::frontEnd().skinForm(window);
    return *skin;
}
