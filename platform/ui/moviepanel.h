#pragma once

// Stands in for an interface movie: a panel that the program lays out and the window's skin
// draws, whose controls send the movie's command strings (FSCommand) and which shows the
// variables set in it: the program's name and whether a transfer runs.

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QPainter;

namespace platform::ui {

class MoviePanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString programVariable = QStringLiteral("_root.Program");
    // "1" while a transfer runs (the download manager) or a server is connected (the FTP client).
    static inline const QString connectedVariable = QStringLiteral("_root.Connected");

    // Button: an ordinary push button, drawn by the skin. Flat: a small text button drawn by the panel.
    // Glyph: a window button (minimise, close) in the title band.
    enum class Look { Button, Flat, Glyph };
    // Where a control shows: always, or only while the about page is up.
    enum class Page { Any, About };

    explicit MoviePanel(QWidget* parent = nullptr);

    // Looks for the movie file the way the player does (a path, relative ones from the current
    // folder); the panel is drawn the same whether the file is there or not.
    void LoadMovie(int layer, const QString& url);
    QString Movie() const { return movie_; }
    bool movieFound() const { return movieFound_; }

    void SetVariable(const QString& name, const QString& value);
    // "" for a variable never set.
    QString GetVariable(const QString& name) const;

    // What the title band's indicator says while connectedVariable is "1" and otherwise.
    void setConnectedTexts(const QString& on, const QString& off);

    // The band at the top: the window's title, the program variable and the transfer indicator.
    // Pressing the left button on it sends dragCommand.
    void setTitleBand(const QRect& area, const QString& dragCommand);
    QAbstractButton* addCommand(const QString& command, const QString& caption, const QRect& geometry,
                                Look look = Look::Button, Page page = Page::Any);
    // Text drawn on the panel (a heading over a group of controls).
    void addCaption(const QString& text, const QRect& area);
    void setAboutPage(const QRect& area, const QString& heading, const QString& text);
    void showAboutPage(bool shown);
    bool aboutPageShown() const { return aboutShown_; }

    // The control that sends command (the title band for its drag command), or nullptr.
    QWidget* control(const QString& command) const;
    // Every command a control of the panel sends, in the order they were added.
    QStringList commands() const;
    // The indicator's text for the connected state given.
    QString indicatorText(bool connected) const { return connected ? connectedText_ : idleText_; }

signals:
    void FSCommand(const QString& command, const QString& args);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Caption {
        QString text;
        QRect area;
    };
    struct Control {
        QString command;
        QPointer<QWidget> widget;
        Page page;
    };

    void updatePage();
    void updateLook();
    void paintAboutPage(QPainter& painter);

    QString movie_;
    bool movieFound_ = false;
    QHash<QString, QString> variables_;
    QPointer<QWidget> titleBand_;
    std::vector<Control> controls_;
    std::vector<Caption> captions_;
    QRect aboutArea_;
    QString aboutHeading_;
    QString aboutText_;
    bool aboutShown_ = false;
    QString connectedText_ = tr("Downloading");
    QString idleText_ = tr("Idle");
};

} // namespace platform::ui
