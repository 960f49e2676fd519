// The connection log and the status display of the main window.

#include "ftpclient/frmmain.h"

#include "platform/ui/moviepanel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>

namespace {

// The list's remembered widest line, in pixels, as decimal text (empty is 0).
constexpr char widestLineProperty[] = "Tag";

} // namespace

void frmMain::DisplayMessage(const QString& sMessage)
{
    const QString line = LogLineOf(sMessage);
    AddLogListItem(lstConnectionInfo, line);
    lstConnectionInfo->setCurrentRow(lstConnectionInfo->count() - 1);
    lstConnectionInfo->scrollToBottom();
    WriteLogFile(line);
}

int frmMain::AddLogListItem(QListWidget* list, const QString& text, const QVariant& itemData)
{
    const int remembered = list->property(widestLineProperty).toString().toInt();
    const int width = QFontMetrics(list->font()).horizontalAdvance(text)
                      + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    int widest = remembered;
    if (remembered < width) {
        widest = width;
        list->setProperty(widestLineProperty, QString::number(width));
    }
    auto* item = new QListWidgetItem(text, list);
    // Every entry claims the widest width, so the scroll range covers the widest line measured
    // so far, also after the list was cleared.
    item->setSizeHint(QSize(widest, QFontMetrics(list->font()).height() + 2));
    if (itemData.isValid()) {
        bool numeric = false;
        const qlonglong number = itemData.toLongLong(&numeric);
        if (numeric)
            item->setData(Qt::UserRole, number);
    }
    return list->count() - 1;
}

void frmMain::WriteLogFile(const QString& text)
{
    logFile_.write(text);
}

void frmMain::StatusBarInfo(const QString& sMessage)
{
    lblStatus->setText(sMessage);
    Flash->SetVariable(QStringLiteral("_root.status_txt.text"), lblStatus->text());
}

void frmMain::UpdateAction(const QString& sMessage)
{
    StatusBarInfo(sMessage);
}

void frmMain::xFtp_LogLine(const QString& text)
{
    DisplayMessage(text);
}

void frmMain::mnuClearLog_Click()
{
    lstConnectionInfo->clear();
}
