#pragma once

#include <QLabel>

namespace platform::ui {

// A label the skin draws as its "Label" element; ordinary QLabels are left as designed.
class SkinLabel : public QLabel {
    Q_OBJECT
public:
    explicit SkinLabel(QWidget* parent = nullptr);
    explicit SkinLabel(const QString& text, QWidget* parent = nullptr);
};

} // namespace platform::ui
