#pragma once

// The skinning control: holds a skin file and draws windows and controls as its named elements.
//
// Skin file (INI): one section per element. Keys starting with "Style" hold Qt style sheet text,
// joined in file order; "TitleButtons" (window elements only) lists the title bar's buttons,
// separated by commas, and gives the window a skinned title bar. A missing file or element leaves
// the widget as it was designed.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QToolButton;
class QWidget;

namespace platform::ui {

// The skin's title bar of one window: the part "Title" (a QLabel that follows the window title)
// and one QToolButton per title button, named after it. A button shows once someone listens.
class SkinnedWindow : public QObject {
    Q_OBJECT
public:
    explicit SkinnedWindow(QWidget& window);

    // "Title" or the name of a title button; nullptr for other names.
    QWidget* part(const QString& name) const;
    void setButtons(const QStringList& names);
    // Takes the bar away and gives its room back to the window's layout.
    void removeBar();

signals:
    void buttonClicked(const QString& name);

protected:
    void connectNotify(const QMetaMethod& signal) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeBar();

    QWidget& window_;
    QPointer<QWidget> bar_;
    QLabel* title_ = nullptr;
    QList<QToolButton*> buttons_;
    int addedMargin_ = 0;
    bool listened_ = false;
};

class Skin : public QObject {
    Q_OBJECT
public:
    // Dynamic property that names the element last applied to a widget.
    static constexpr const char* elementProperty = "skinElement";

    explicit Skin(QObject* parent = nullptr);

    // False when the file is missing or holds no element; the skin is then empty.
    bool loadSkin(const QString& path);
    bool hasElement(const QString& element) const;

    // Draws target as element from now on; false (and nothing changed) when the element is unknown.
    virtual bool applySkin(QWidget* target, const QString& element);

    // The title bar the skin gave window, or nullptr when its element has none.
    static SkinnedWindow* skinnedWindow(const QWidget* window);
    static QString appliedElement(const QWidget* widget);

private:
    struct Element {
        QString styleSheet;
        std::optional<QStringList> titleButtons;
    };
    QHash<QString, Element> elements_; // keyed by lower-case name
};

} // namespace platform::ui
