/*
 * Applies skin elements read from an INI file to widgets. loadSkin turns each section into a style
 * sheet and an optional list of title buttons. applySkin sets the style sheet and, on a top-level
 * window, creates, updates or removes that window's SkinnedWindow. A SkinnedWindow is a child
 * object of its window, found again by object name. It draws a title bar across the top by
 * enlarging the window's top contents margin, and follows resizes and title changes through an
 * event filter.
 */
#include "platform/ui/skin.h"

#include "platform/ini/ini.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QToolButton>
#include <QWidget>

namespace platform::ui {

namespace {

// Object name by which Skin::skinnedWindow finds a window's SkinnedWindow among its direct
// children.
constexpr const char* skinnedWindowName = "skinnedWindow";

// Turns "Close, , Min" into {"Close", "Min"}: empty and whitespace-only entries are dropped.
QStringList splitButtons(const QString& list)
{
    QStringList names;
    for (const QString& part : list.split(',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

} // namespace

SkinnedWindow::SkinnedWindow(QWidget& window) : QObject(&window), window_(window)
{
    setObjectName(skinnedWindowName);
    bar_ = new QWidget(&window);
    bar_->setObjectName("skinTitleBar");
    auto* layout = new QHBoxLayout(bar_);
    layout->setContentsMargins(6, 2, 2, 2);
    title_ = new QLabel(window.windowTitle(), bar_);
    title_->setObjectName("Title");
    layout->addWidget(title_, 1);

    // The bar's preferred height is the room taken from the window; removeBar subtracts the same
    // amount, so the window gets its earlier margin back.
    addedMargin_ = bar_->sizeHint().height();
    QMargins margins = window.contentsMargins();
    margins.setTop(margins.top() + addedMargin_);
    window.setContentsMargins(margins);
    window.installEventFilter(this);
    placeBar();
    bar_->show();
}

void SkinnedWindow::removeBar()
{
    if (!bar_)
        return;
    QMargins margins = window_.contentsMargins();
    margins.setTop(margins.top() - addedMargin_);
    window_.setContentsMargins(margins);
    // bar_ is a QPointer, so deleting the bar nulls it. The buttons and the title label are
    // children of the bar and are deleted with it, which is why only the list and pointer are
    // cleared here. A second call then returns at once.
    delete bar_;
    buttons_.clear();
    title_ = nullptr;
}

QWidget* SkinnedWindow::part(const QString& name) const
{
    if (name.compare("Title", Qt::CaseInsensitive) == 0)
        return title_;
    for (QToolButton* button : buttons_) {
        if (button->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return button;
    }
    return nullptr;
}

void SkinnedWindow::setButtons(const QStringList& names)
{
    QStringList current;
    for (QToolButton* button : buttons_)
        current << button->objectName();
    // The same names in the same order keep the existing buttons, so applying the same skin again
    // does not rebuild them.
    if (current == names)
        return;
    qDeleteAll(buttons_);
    buttons_.clear();
    for (const QString& name : names) {
        auto* button = new QToolButton(bar_);
        button->setObjectName(name);
        button->setText(name);
        button->setToolTip(name);
        button->setAutoRaise(true);
        // Buttons stay hidden until something connects to buttonClicked; connectNotify shows them
        // then.
        button->setVisible(listened_);
        connect(button, &QToolButton::clicked, this, [this, name] { emit buttonClicked(name); });
        bar_->layout()->addWidget(button);
        buttons_ << button;
    }
}

void SkinnedWindow::connectNotify(const QMetaMethod& signal)
{
    if (signal != QMetaMethod::fromSignal(&SkinnedWindow::buttonClicked))
        return;
    // A button nobody handles would be a dead control on the window.
    listened_ = true;
    for (QToolButton* button : buttons_)
        button->show();
}

bool SkinnedWindow::eventFilter(QObject* watched, QEvent* event)
{
    // After removeBar, bar_ is null, so the filter stays installed but does nothing.
    if (watched == &window_ && bar_) {
        if (event->type() == QEvent::Resize)
            placeBar();
        else if (event->type() == QEvent::WindowTitleChange)
            title_->setText(window_.windowTitle());
    }
    return QObject::eventFilter(watched, event);
}

void SkinnedWindow::placeBar()
{
    // The bar spans the window's full width, in the top strip freed by the added margin.
    bar_->setGeometry(0, 0, window_.width(), addedMargin_);
    bar_->raise();
}

Skin::Skin(QObject* parent) : QObject(parent) {}

bool Skin::loadSkin(const QString& path)
{
    // Any earlier skin is dropped first, so a failed load leaves the skin empty.
    elements_.clear();
    const std::filesystem::path file = path.toStdString();
    for (const std::string& section : ini::sectionNames(file)) {
        Element element;
        QStringList style;
        for (const auto& [key, value] : ini::sectionEntries(file, section)) {
            const QString name = QString::fromStdString(key);
            // Every key starting with Style is kept, for example Style1 and Style2, joined in the
            // order sectionEntries returns them.
            if (name.startsWith("Style", Qt::CaseInsensitive))
                style << QString::fromStdString(value);
            else if (name.compare("TitleButtons", Qt::CaseInsensitive) == 0)
                element.titleButtons = splitButtons(QString::fromStdString(value));
        }
        element.styleSheet = style.join('\n');
        // Lower-cased keys make element names case-insensitive; a later section with the same name
        // replaces the earlier one.
        elements_.insert(QString::fromStdString(section).toLower(), element);
    }
    return !elements_.isEmpty();
}

bool Skin::hasElement(const QString& element) const
{
    return elements_.contains(element.toLower());
}

bool Skin::applySkin(QWidget* target, const QString& element)
{
    const auto found = elements_.constFind(element.toLower());
    if (!target || found == elements_.constEnd())
        return false;
    // The same look once more changes nothing, while a new style sheet polishes the window and
    // every child again, each entry of their lists included.
    if (target->property(elementProperty).toString() != element || target->styleSheet() != found->styleSheet) {
        target->setProperty(elementProperty, element);
        target->setStyleSheet(found->styleSheet);
    }
    // Only top-level windows get a title bar; a child control is done once its style sheet is set.
    if (!target->isWindow())
        return true;
    SkinnedWindow* skinned = skinnedWindow(target);
    if (found->titleButtons) {
        if (!skinned)
            skinned = new SkinnedWindow(*target);
        skinned->setButtons(*found->titleButtons);
    } else if (skinned) {
        skinned->removeBar();
        delete skinned;
    }
    return true;
}

SkinnedWindow* Skin::skinnedWindow(const QWidget* window)
{
    // Only direct children are searched, so a child window's SkinnedWindow is not taken for this
    // window's.
    return window ? window->findChild<SkinnedWindow*>(skinnedWindowName, Qt::FindDirectChildrenOnly) : nullptr;
}

QString Skin::appliedElement(const QWidget* widget)
{
    return widget ? widget->property(elementProperty).toString() : QString();
}

} // namespace platform::ui
