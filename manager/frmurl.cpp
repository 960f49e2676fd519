#include "manager/frmurl.h"

#include "engine/downloadforms.h"
#include "engine/frontend.h"
#include "engine/parseurl.h"
#include "engine/secondformskin.h"
#include "manager/destinationrules.h"
#include "manager/frmfile.h"
#include "manager/frmmain.h"
#include "manager/mainform.h"
#include "manager/settingsholder.h"
#include "manager/urlhistory.h"
#include "platform/paths/paths.h"
#include "platform/ui/prompter.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/urlnames.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

bool UrlAddedThisRun = false;
bool SiteGrabMode = false;

namespace {

using platform::ui::Buttons;
using platform::ui::Icon;

// Characters the box is wide enough for, whatever the history holds.
constexpr int MinimumUrlLength = 40;

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x20 || ch.unicode() == 0x7F; });
}

// What runs against a server's limit: the downloads the windows hold now, whatever their rows say.
std::vector<std::string> runningUrls()
{
    std::vector<std::string> urls;
    for (const QString& url : runningDownloadUrls())
        urls.push_back(url.toStdString());
    return urls;
}

// A refused URL stays as a queue row that says why; the text goes on the row just made, wherever
// the list put it.
void addRefusedRow(const QString& url, const QString& reason)
{
    if (const engine::RowHandle row = AddLaterDownload(url, reason))
        row->setCell(engine::Column::Percent, QStringLiteral("0 %"));
}

void showPrompt(const QString& url)
{
    frmFile::prompt(url, mainForm());
}

} // namespace

frmURL::frmURL(QWidget* parent)
    : QDialog(parent)
    , txtURL(new QComboBox(this))
    , cmdOK(new QPushButton(QStringLiteral("&Ok"), this))
{
    setWindowTitle(QStringLiteral("Enter URL"));
    resize(460, 90);
    // The box takes its width from the window, never from measuring every URL of the history,
    // and its list lays out only the entries it shows.
    txtURL->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    txtURL->setMinimumContentsLength(MinimumUrlLength);
    if (auto* list = qobject_cast<QListView*>(txtURL->view()))
        list->setUniformItemSizes(true);
    connect(txtURL, &QComboBox::currentIndexChanged, this, &frmURL::noteChosenEntry);
    txtURL->setEditable(true);
    txtURL->setInsertPolicy(QComboBox::NoInsert);
    // The box takes the text as typed: nothing completes it, and neither Enter nor leaving the
    // box swaps it for a history entry that reads alike (the list's letter case, a masked
    // password). Only an entry chosen from the list stands for its URL.
    txtURL->setCompleter(nullptr);
    disconnect(txtURL->lineEdit(), &QLineEdit::returnPressed, txtURL, nullptr);
    disconnect(txtURL->lineEdit(), &QLineEdit::editingFinished, txtURL, nullptr);
    // Enter runs the handler once, through the text box only.
    cmdOK->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtURL);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &frmURL::cmdOK_Click);
    connect(txtURL->lineEdit(), &QLineEdit::returnPressed, this, &frmURL::txtURL_KeyDown);
}

QPointer<frmURL>& frmURL::window()
{
    static QPointer<frmURL> window;
    return window;
}

frmURL& frmURL::instance()
{
    if (!window()) {
        window() = new frmURL;
        connect(qApp, &QCoreApplication::aboutToQuit, window(), &QObject::deleteLater);
    }
    if (!window()->loaded_)
        window()->Form_Load();
    return *window();
}

bool frmURL::isLoaded()
{
    return window() && window()->loaded_;
}

void frmURL::Form_Load()
{
    loaded_ = true;
    AddHistURL();
    if (ClipboardMonitoring) {
        const QString text = QGuiApplication::clipboard()->text().trimmed();
        if (text.contains(u"http://") || text.contains(u"ftp://")) {
            txtURL->setEditText(text);
            txtURL->lineEdit()->selectAll();
        }
    }
    skinSecondForm(this);
}

void frmURL::AddHistURL()
{
    if (frmMain* main = mainForm())
        showHistory(&main->urlHistory());
    // The history leaves the box's own text alone.
    clearText();
}

void frmURL::showHistory(QAbstractItemModel* history)
{
    if (txtURL->model() == history)
        return;
    for (const QMetaObject::Connection& watch : historyWatch_)
        disconnect(watch);
    historyWatch_.clear();
    const auto eachChange = [](auto&& use) {
        use(&QAbstractItemModel::rowsInserted);
        use(&QAbstractItemModel::rowsRemoved);
        use(&QAbstractItemModel::dataChanged);
        use(&QAbstractItemModel::layoutChanged);
        use(&QAbstractItemModel::modelReset);
    };
    // Whatever the box does with a change of its list runs between these two, so that no change
    // of the lists writes into what the user is typing or has chosen.
    eachChange([&](auto change) { historyWatch_.push_back(connect(history, change, this, &frmURL::holdText)); });
    txtURL->setModel(history);
    eachChange([&](auto change) { historyWatch_.push_back(connect(history, change, this, &frmURL::restoreText)); });
}

void frmURL::holdText()
{
    if (std::exchange(historyChanging_, true))
        return;
    const QLineEdit* edit = txtURL->lineEdit();
    heldText_ = edit->text();
    heldCursor_ = edit->cursorPosition();
    heldSelectionStart_ = edit->selectionStart();
    heldSelectionLength_ = edit->selectedText().size();
}

void frmURL::restoreText()
{
    if (!std::exchange(historyChanging_, false))
        return;
    QLineEdit* edit = txtURL->lineEdit();
    if (edit->text() == heldText_)
        return;
    edit->setText(heldText_);
    if (heldSelectionStart_ >= 0)
        edit->setSelection(heldSelectionStart_, heldSelectionLength_);
    else
        edit->setCursorPosition(heldCursor_);
}

void frmURL::noteChosenEntry(int entry)
{
    // The box moves its entry by itself when the lists change; only a choice counts.
    if (historyChanging_ || entry < 0)
        return;
    chosenShown_ = txtURL->itemText(entry);
    chosenUrl_ = txtURL->itemData(entry, UrlHistory::WholeUrlRole).toString();
}

void frmURL::clearText()
{
    txtURL->setCurrentIndex(-1);
    txtURL->setEditText(QString());
    chosenShown_.clear();
    chosenUrl_.clear();
}

void frmURL::txtURL_KeyDown()
{
    cmdOK_Click();
}

void frmURL::DownLoadURL(const QString& URL)
{
    hide();
    // The box shows it as it would a typed one, for the window's next showing.
    clearText();
    txtURL->setEditText(URL);
    takeURL(URL);
}

QString frmURL::enteredURL() const
{
    // A history entry as shown stands for the whole URL it keeps; anything typed is taken as it is.
    if (!chosenShown_.isEmpty() && txtURL->currentText() == chosenShown_)
        return chosenUrl_;
    return txtURL->currentText();
}

void frmURL::cmdOK_Click()
{
    takeURL(enteredURL());
}

void frmURL::takeURL(const QString& url)
{
    const std::string u = url.toStdString();
    if (!IsHttpOrFtpUrl(u) || hasControlCharacter(url)) {
        platform::ui::messageBox(SetCaptionfromINI(QStringLiteral("11041"), QStringLiteral("Invalid URL")), Buttons::Ok,
                                 Icon::Warning);
        return;
    }
    const std::string name = GetFileName(u);
    const QString ext = QString::fromStdString(extensionOf(name)).toLower();
    if (ext.isEmpty() || !IsValidExt(ext.toStdString()) || !platform::isSafeName(name)) {
        platform::ui::messageBox(SetCaptionfromINI(QStringLiteral("13028"), QStringLiteral("Invalid File URL...")),
                                 Buttons::Ok, Icon::Warning,
                                 SetCaptionfromINI(QStringLiteral("11041"), QStringLiteral("Inavlid URL")));
        return;
    }
    hide();
    const QString path = defaultSavePath(url);

    SettingsHolder& holder = SettingsHolder::instance();
    holder.ensureLoaded();
    const SettingsForm& settings = holder.stored;
    const auto limitOk = IsLimitOk(u, settings.text(Setting::LimitHTTP).toStdString(),
                                   settings.text(Setting::LimitFTP).toStdString(), runningUrls());
    // A limit that is not a number counts as over the limit: the URL waits in the queue.
    if (!limitOk.value_or(false)) {
        AddLaterDownload(url, path);
        return;
    }
    if (!IsServerPermitted(u, settings.text(Setting::MonitorServer).toStdString())) {
        addRefusedRow(url, SetCaptionfromINI(QStringLiteral("13029"), QStringLiteral("You block this server")));
        return;
    }
    if (!IsExtPermitted(u, settings.text(Setting::MonitorTypes).toStdString()) && !SiteGrabMode) {
        addRefusedRow(url, SetCaptionfromINI(QStringLiteral("13030"), QStringLiteral("You block this Extenison")));
        return;
    }

    // One option acts, so that two options stored as on never fetch the URL twice; with none on
    // the user is asked rather than the URL lost.
    if (!UrlAddedThisRun || DownloadPromptOption) {
        showPrompt(url);
    } else if (DownloadNowOption) {
        const Destination destination = chooseDestination(url, path, QDate::currentDate());
        switch (destination.action) {
        case Destination::Action::Start:
            StartNewDownload(url, destination.target, -1);
            break;
        case Destination::Action::Queue:
            AddLaterDownload(url, destination.target);
            break;
        case Destination::Action::Prompt:
            showPrompt(url);
            break;
        }
    } else if (DownloadLaterOption) {
        AddLaterDownload(url, path);
    } else {
        showPrompt(url);
    }
    UrlAddedThisRun = true;
    unload();
}

void frmURL::reject()
{
    unload();
}

void frmURL::unload()
{
    hide();
    loaded_ = false;
    clearText();
}
