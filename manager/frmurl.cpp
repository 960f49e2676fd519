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
#include "platform/paths/paths.h"
#include "platform/ui/prompter.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/urlnames.h"
#include "shared/utilities.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

bool UrlAddedThisRun = false;
bool SiteGrabMode = false;

namespace {

using platform::ui::Buttons;
using platform::ui::Icon;

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x20 || ch.unicode() == 0x7F; });
}

std::vector<QueueEntry> queueEntries()
{
    engine::FrontEnd& front = engine::frontEnd();
    std::vector<QueueEntry> entries;
    for (int position = 1; position <= front.queueRowCount(); ++position) {
        if (const engine::RowHandle row = front.queueRow(position))
            entries.push_back({row->cell(2).toStdString(), row->cell(6).toStdString()});
    }
    return entries;
}

std::vector<engine::RowHandle> queueRows()
{
    engine::FrontEnd& front = engine::frontEnd();
    std::vector<engine::RowHandle> rows;
    for (int position = 1; position <= front.queueRowCount(); ++position)
        rows.push_back(front.queueRow(position));
    return rows;
}

// A refused URL stays as a queue row that says why; the text goes on the row just made, wherever
// the list put it.
void addRefusedRow(const QString& url, const QString& reason)
{
    const std::vector<engine::RowHandle> before = queueRows();
    AddLaterDownload(url, reason);
    for (const engine::RowHandle& row : queueRows()) {
        if (row && std::find(before.begin(), before.end(), row) == before.end())
            row->setCell(2, QStringLiteral("0 %"));
    }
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
    txtURL->setEditable(true);
    txtURL->setInsertPolicy(QComboBox::NoInsert);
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
    QStringList history;
    if (frmMain* main = mainForm()) {
        for (const DownloadListView* list : {main->lstMain, main->lstComplete}) {
            for (int i = 0; i < list->rows().count(); ++i)
                history << list->rows().row(i)->cell(6);
        }
    } else {
        for (const engine::RowHandle& row : queueRows())
            history << row->cell(6);
    }
    // Each entry shows its URL as the lists do, a password as "***"; the whole URL stays behind it.
    for (const QString& url : history)
        txtURL->addItem(displayUrl(url), url);
    // Filling the list leaves the box's own text alone.
    txtURL->setCurrentIndex(-1);
    txtURL->setEditText(QString());
}

void frmURL::txtURL_KeyDown()
{
    cmdOK_Click();
}

void frmURL::DownLoadURL(const QString& URL)
{
    hide();
    txtURL->setCurrentIndex(-1);
    txtURL->setEditText(URL);
    cmdOK_Click();
}

QString frmURL::enteredURL() const
{
    // A history entry as shown stands for the whole URL it keeps; anything typed is taken as it is.
    const int entry = txtURL->currentIndex();
    if (entry >= 0 && txtURL->currentText() == txtURL->itemText(entry))
        return txtURL->itemData(entry).toString();
    return txtURL->currentText();
}

void frmURL::cmdOK_Click()
{
    // A nested run (a hand-over while a prompt of this run is open) changes the box, not this run's URL.
    const QString url = enteredURL();
    if (!IsHttpOrFtpUrl(url.toStdString()) || hasControlCharacter(url)) {
        platform::ui::messageBox(SetCaptionfromINI(QStringLiteral("11041"), QStringLiteral("Invalid URL")), Buttons::Ok,
                                 Icon::Warning);
        return;
    }
    const std::string name = GetFileName(url.toStdString());
    const QString ext = QString::fromStdString(extensionOf(name)).toLower();
    if (ext.isEmpty() || !IsValidExt(ext.toStdString()) || !platform::isSafeName(name)) {
        platform::ui::messageBox(SetCaptionfromINI(QStringLiteral("13028"), QStringLiteral("Invalid File URL...")),
                                 Buttons::Ok, Icon::Warning,
                                 SetCaptionfromINI(QStringLiteral("11041"), QStringLiteral("Inavlid URL")));
        return;
    }
    hide();
    const QString path = AddBackslash(lastSaveFolder()) + QString::fromStdString(name);

    SettingsHolder& settings = SettingsHolder::instance();
    settings.ensureLoaded();
    const std::string u = url.toStdString();
    const auto limitOk = IsLimitOk(u, settings.limitHTTP.toStdString(), settings.limitFTP.toStdString(), queueEntries());
    // A limit that is not a number counts as over the limit: the URL waits in the queue.
    if (!limitOk.value_or(false)) {
        AddLaterDownload(url, path);
        return;
    }
    if (!IsServerPermitted(u, settings.monitorServer.toStdString())) {
        addRefusedRow(url, SetCaptionfromINI(QStringLiteral("13029"), QStringLiteral("You block this server")));
        return;
    }
    if (!IsExtPermitted(u, settings.monitorTypes.toStdString()) && !SiteGrabMode) {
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
    txtURL->clear();
}
