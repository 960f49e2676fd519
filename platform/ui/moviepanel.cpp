#include "platform/ui/moviepanel.h"

#include <QEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

#include <functional>

namespace platform::ui {
namespace {

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// The panel is drawn in the colours the skin gives its window.
QColor inkOf(const QWidget& widget)
{
    // Reads the top-level window's palette, not the widget's own, so the band and the panel both
    // take the skin's text colour wherever they sit.
    return widget.window()->palette().color(QPalette::WindowText);
}

// The title band: shows the window title, the program and the transfer indicator, and turns a
// press into the panel's drag command.
class TitleBand : public QWidget {
public:
    // The band is a child of the panel, so Qt deletes it with the panel; pressed runs on every
    // left press.
    TitleBand(MoviePanel& panel, std::function<void()> pressed)
        : QWidget(&panel), panel_(panel), pressed_(std::move(pressed))
    {
        setCursor(Qt::SizeAllCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Only the left button sends the drag command; other buttons go to QWidget's default
        // handling.
        if (event->button() == Qt::LeftButton)
            pressed_();
        else
            QWidget::mousePressEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = inkOf(*this);
        const QRectF band = rect();

        // The faint white shading (alpha 46 at the top, 8 at the bottom) lies over the skin's own
        // background rather than replacing it.
        QLinearGradient shade(band.topLeft(), band.bottomLeft());
        shade.setColorAt(0, withAlpha(Qt::white, 46));
        shade.setColorAt(1, withAlpha(Qt::white, 8));
        painter.fillRect(band, shade);
        painter.setPen(withAlpha(ink, 70));
        // QRectF(rect()) ends at y = height, so the offset of -0.5 centres the 1-pixel line on the
        // last pixel row instead of blurring it across two rows.
        painter.drawLine(band.bottomLeft() + QPointF(0, -0.5), band.bottomRight() + QPointF(0, -0.5));

        // x is the running left edge: a 16-pixel margin, then it moves past the badge, the title
        // and the lamp in turn.
        qreal x = 16;
        const QString program = panel_.GetVariable(MoviePanel::programVariable);
        QFont font = painter.font();
        if (!program.isEmpty()) {
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 1.15);
            painter.setFont(font);
            // For example, a program name 60 pixels wide gives a badge 76 wide and 26 high,
            // centred vertically, and the title then starts at 16 + 76 + 12 = 104.
            const qreal width = painter.fontMetrics().horizontalAdvance(program) + 16;
            const QRectF badge(x, (band.height() - 26) / 2, width, 26);
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(ink, 40));
            painter.drawRoundedRect(badge, 5, 5);
            painter.setPen(ink);
            painter.drawText(badge, Qt::AlignCenter, program);
            x = badge.right() + 12;
        }

        // The title font starts again from the widget font, so its 1.45 scale does not stack on
        // the badge's 1.15.
        font = QWidget::font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.45);
        painter.setFont(font);
        painter.setPen(ink);
        const QString title = window()->windowTitle();
        painter.drawText(QRectF(x, 0, band.width() - x, band.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        // The lamp is placed after the title's measured width plus 20, so a longer title pushes
        // the indicator right.
        x += painter.fontMetrics().horizontalAdvance(title) + 20;

        // Only the exact text "1" counts as connected; a variable that was never set reads "" and
        // shows as idle.
        const bool connected = panel_.GetVariable(MoviePanel::connectedVariable) == QLatin1String("1");
        const QRectF lamp(x, band.height() / 2 - 5, 10, 10);
        painter.setPen(QPen(withAlpha(ink, 120), 1));
        painter.setBrush(connected ? QColor(0x4c, 0xd9, 0x64) : withAlpha(ink, 50));
        painter.drawEllipse(lamp);
        painter.setFont(QWidget::font());
        // The indicator text is fully opaque while connected and dimmed to alpha 170 when idle.
        painter.setPen(withAlpha(ink, connected ? 255 : 170));
        painter.drawText(QRectF(lamp.right() + 6, 0, band.width(), band.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         panel_.indicatorText(connected));
    }

private:
    MoviePanel& panel_;
    std::function<void()> pressed_;
};

// Styles only QToolButtons (the Flat and Glyph looks); push buttons are left to the skin. HexArgb
// keeps the alpha in the colour names, which the default name() would drop.
QString flatLook(const QColor& ink)
{
    const QString text = ink.name();
    const QString hover = withAlpha(ink, 40).name(QColor::HexArgb);
    const QString line = withAlpha(ink, 110).name(QColor::HexArgb);
    const QString down = withAlpha(ink, 70).name(QColor::HexArgb);
    return QStringLiteral("QToolButton { color: %1; background: transparent; border: 1px solid transparent;"
                          " border-radius: 3px; padding: 0px 6px; }"
                          "QToolButton:hover { background: %2; border-color: %3; }"
                          "QToolButton:pressed { background: %4; }")
        .arg(text, hover, line, down);
}

} // namespace

MoviePanel::MoviePanel(QWidget* parent) : QWidget(parent)
{
    // Applied at once so controls added before the window shows are styled; showEvent applies it
    // again with the final colours.
    updateLook();
}

// The layer is ignored. isFile() is false for a missing path and for a directory.
void MoviePanel::LoadMovie(int, const QString& url)
{
    movie_ = url;
    movieFound_ = QFileInfo(url).isFile();
    update();
}

void MoviePanel::SetVariable(const QString& name, const QString& value)
{
    // insert replaces any earlier value; only the band is repainted because only it shows
    // variables.
    variables_.insert(name, value);
    if (titleBand_)
        titleBand_->update();
}

QString MoviePanel::GetVariable(const QString& name) const
{
    return variables_.value(name);
}

void MoviePanel::setConnectedTexts(const QString& on, const QString& off)
{
    connectedText_ = on;
    idleText_ = off;
    if (titleBand_)
        titleBand_->update();
}

void MoviePanel::setTitleBand(const QRect& area, const QString& dragCommand)
{
    auto* band = new TitleBand(*this, [this, dragCommand] { emit FSCommand(dragCommand, QString()); });
    band->setGeometry(area);
    // lower() puts the band beneath every sibling, so buttons placed over its area take their own
    // clicks.
    band->lower();
    titleBand_ = band;
    // Registered with Page::Any so that control(dragCommand) returns the band.
    controls_.push_back({dragCommand, band, Page::Any});
}

QAbstractButton* MoviePanel::addCommand(const QString& command, const QString& caption, const QRect& geometry,
                                        Look look, Page page)
{
    QAbstractButton* button = nullptr;
    if (look == Look::Button) {
        button = new QPushButton(caption, this);
    } else {
        auto* tool = new QToolButton(this);
        tool->setText(caption);
        tool->setAutoRaise(true);
        if (look == Look::Glyph) {
            QFont font = tool->font();
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 1.2);
            tool->setFont(font);
        }
        button = tool;
    }
    // The object name is the command, so the button can be looked up by its command.
    button->setObjectName(command);
    button->setGeometry(geometry);
    // NoFocus keeps a click from taking the keyboard focus away from other widgets.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QAbstractButton::clicked, this, [this, command] { emit FSCommand(command, QString()); });
    controls_.push_back({command, button, page});
    // Hides a new About control at once while the about page is down.
    updatePage();
    return button;
}

void MoviePanel::addCaption(const QString& text, const QRect& area)
{
    captions_.push_back({text, area});
    // Repaints only the caption's rectangle.
    update(area);
}

void MoviePanel::setAboutPage(const QRect& area, const QString& heading, const QString& text)
{
    aboutArea_ = area;
    aboutHeading_ = heading;
    aboutText_ = text;
    update();
}

void MoviePanel::showAboutPage(bool shown)
{
    aboutShown_ = shown;
    updatePage();
    update();
}

QWidget* MoviePanel::control(const QString& command) const
{
    // Returns the first control added with that command; QPointer yields nullptr once the widget
    // has been deleted.
    for (const Control& control : controls_)
        if (control.command == command)
            return control.widget;
    return nullptr;
}

QStringList MoviePanel::commands() const
{
    QStringList all;
    for (const Control& control : controls_)
        all << control.command;
    return all;
}

void MoviePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = inkOf(*this);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(withAlpha(ink, 200));
    // Captions are painted bold at alpha 200, beneath the child controls, which Qt draws over the
    // panel.
    for (const Caption& caption : captions_)
        painter.drawText(caption.area, Qt::AlignVCenter | Qt::AlignLeft, caption.text);
    // The about page is painted last, so it covers any captions in its area.
    if (aboutShown_)
        paintAboutPage(painter);
}

void MoviePanel::showEvent(QShowEvent* event)
{
    // The window is skinned after the panel is made; its colours are final once it shows.
    updateLook();
    QWidget::showEvent(event);
}

void MoviePanel::updateLook()
{
    const QString look = flatLook(inkOf(*this));
    // Setting a style sheet makes Qt restyle the panel and its children, so an unchanged sheet is
    // not set again.
    if (styleSheet() != look)
        setStyleSheet(look);
}

void MoviePanel::updatePage()
{
    // Controls with Page::Any are never touched here; deleted widgets are skipped.
    for (const Control& control : controls_)
        if (control.widget && control.page == Page::About)
            control.widget->setVisible(aboutShown_);
}

void MoviePanel::paintAboutPage(QPainter& painter)
{
    const QColor ink = inkOf(*this);
    painter.setPen(QPen(withAlpha(ink, 90), 1));
    painter.setBrush(withAlpha(ink, 22));
    // The half-pixel inset keeps the 1-pixel outline inside aboutArea_.
    painter.drawRoundedRect(QRectF(aboutArea_).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    // Margins of 24 and 20 pixels: a 400×300 area leaves 352×260 for the heading and the text.
    const QRect inner = aboutArea_.adjusted(24, 20, -24, -20);
    QFont font = QWidget::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.6);
    painter.setFont(font);
    painter.setPen(ink);
    // The heading row is one line of the enlarged font plus 12 pixels; the word-wrapped text
    // starts below it.
    const int headingHeight = painter.fontMetrics().height() + 12;
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), headingHeight),
                     Qt::AlignLeft | Qt::AlignTop, aboutHeading_);
    painter.setFont(QWidget::font());
    painter.setPen(withAlpha(ink, 220));
    painter.drawText(inner.adjusted(0, headingHeight, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     aboutText_);
}

} // namespace platform::ui
