/*
 * Forwards to QLabel; the separate type marks the labels the skin walk styles.
 */
#include "platform/ui/skinlabel.h"

namespace platform::ui {

SkinLabel::SkinLabel(QWidget* parent) : QLabel(parent) {}

SkinLabel::SkinLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

} // namespace platform::ui
