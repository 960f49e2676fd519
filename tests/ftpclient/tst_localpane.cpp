/*
 * Qt Test cases for the local file pane of the main FTP client window. Before each test, init
 * builds the same tree in the test home folder: readme.txt, Photo.GIF, b.gif, docs holding
 * Inner.txt, and Work holding Deeper. loadedWindow then gives a window listing that folder. Tests
 * drive the pane through menu actions, the path combo box and emitted signals, and script every
 * prompt's reply in a ScriptedPrompts beforehand. They then check the status label, the list rows
 * and the files on disk. Each ScriptedPrompts sits in its own block, so it lives only across the
 * action it scripts.
 */
#include "ftpclient/datetext.h"
#include "ftpclient/frmfindfiles.h"
#include "ftpclient/frmproperties.h"
#include "ftpclient/localtrash.h"
#include "platform/ui/scriptedprompts.h"
#include "tests/ftpclient/ftpclientwindowtest.h"
#include "tests/support/openedurls.h"
#include "tests/support/testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <unistd.h>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::ScriptedPrompts;

namespace {

// Selects rows by their shown name in the local list, which is what the local menu commands act
// on.
void select(frmMain& window, const QStringList& names)
{
    selectRows(window.lstLocalFileList, names);
}

} // namespace

// The home folder path ends in a separator, so names are appended directly to it, and folder
// changes compare against it with a trailing "/".
class TestLocalPane : public FtpClientWindowTest {
    Q_OBJECT

    QString folder() const { return home_->folder(); }

private slots:
    // beginFunction runs first, so the home folder exists before anything is written. This leaves
    // five top-level entries: three files and two folders. Every later expectation of 5 rows comes
    // from here. Writing docs/Inner.txt creates docs itself, and mkpath makes Work non-empty.
    void init()
    {
        beginFunction();
        QVERIFY(writeWholeFile(folder() + "readme.txt", "12345"));
        QVERIFY(writeWholeFile(folder() + "Photo.GIF", "GIF89a"));
        QVERIFY(writeWholeFile(folder() + "b.gif", "GIF"));
        QVERIFY(writeWholeFile(folder() + "docs/Inner.txt", "inner"));
        QVERIFY(QDir().mkpath(folder() + "Work/Deeper"));
    }

    // Pairs with the beginFunction call in init for every test function.
    void cleanup() { endFunction(); }

    // Rows with sizes and dates; folders keep their real names and letter case.
    void listing()
    {
        // A time other than midnight makes the date column show a time part as well as the date.
        const QDateTime stamp(QDate(2022, 2, 3), QTime(4, 5, 6));
        QFile readme(folder() + "readme.txt");
        QVERIFY(readme.open(QIODevice::ReadWrite));
        QVERIFY(readme.setFileTime(stamp, QFileDevice::FileModificationTime));
        readme.close();
        auto window = loadedWindow();
        FileListView* list = window->lstLocalFileList;
        // Folders come before files, and each group is sorted without regard to case: "docs"
        // before "Work", and b.gif, Photo.GIF, readme.txt.
        QCOMPARE(rowTexts(list), QStringList({"docs", "Work", "b.gif", "Photo.GIF", "readme.txt"}));
        const int docs = rowOf(list, "docs");
        QCOMPARE(list->row(docs).kind, FileKind::Folder);
        // Folders show image 2 and files image 1. Folders also get kind "D" and an empty size.
        QCOMPARE(shownImage(list, docs), 2);
        QCOMPARE(list->subItem(docs, FileListView::KindColumn), QString("D"));
        QVERIFY(list->subItem(docs, FileListView::SizeColumn).isEmpty());
        const int file = rowOf(list, "readme.txt");
        QCOMPARE(list->row(file).kind, FileKind::File);
        QCOMPARE(shownImage(list, file), 1);
        QCOMPARE(list->subItem(file, FileListView::KindColumn), QString("F"));
        // The size column is the byte count of the content "12345", so "5".
        QCOMPARE(list->subItem(file, FileListView::SizeColumn), QString("5"));
        QCOMPARE(list->subItem(file, FileListView::DateColumn), GeneralDateText(stamp));
        // The date text holds the system locale's short date. At exactly midnight it is that short
        // date alone, with no time.
        QVERIFY(GeneralDateText(stamp).contains(QLocale::system().toString(stamp.date(), QLocale::ShortFormat)));
        QCOMPARE(GeneralDateText(QDateTime(QDate(2022, 2, 3), QTime(0, 0))),
                 QLocale::system().toString(QDate(2022, 2, 3), QLocale::ShortFormat));
    }

    // A long name and a late date are not lost to narrow columns.
    void longNamesAndDatesCanBeRead()
    {
        // About 48 characters of text, plus 40 'x', plus ".txt". That is far wider than the
        // default name column.
        const QString longName = QString("a-name-much-longer-than-the-name-column-is-wide-%1.txt").arg(QString(40, 'x'));
        QVERIFY(writeWholeFile(folder() + longName, "x"));
        QFile file(folder() + longName);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A date late in the day and late in the year, which gives one of the widest date texts.
        QVERIFY(file.setFileTime(QDateTime(QDate(2024, 12, 17), QTime(23, 58, 58)), QFileDevice::FileModificationTime));
        file.close();
        auto window = loadedWindow();
        // The window is shown so the report view has real column widths to compare against.
        window->show();
        FileListView* list = window->lstLocalFileList;
        QTreeView* report = list->reportView();
        const QModelIndex name = list->model().index(rowOf(list, longName), FileListView::NameColumn);
        const QModelIndex date = name.siblingAtColumn(FileListView::DateColumn);
        QStyleOptionViewItem option;
        option.initFrom(report);
        option.features |= QStyleOptionViewItem::HasDisplay;
        // The delegate's preferred width for the date cell must fit the date column, so the date
        // is not cut off. On failure the date text is printed.
        QVERIFY2(report->itemDelegate()->sizeHint(option, date).width() <= report->columnWidth(FileListView::DateColumn),
                 qPrintable(date.data().toString()));
        // The full name stays readable through the tooltip even when the name cell is cut off.
        QCOMPARE(name.data(Qt::ToolTipRole).toString(), longName);
        // All three columns stay resizable by the user, and the horizontal scroll bar is not
        // switched off, so wide content can be reached.
        for (int column : {FileListView::NameColumn, FileListView::SizeColumn, FileListView::DateColumn})
            QCOMPARE(report->header()->sectionResizeMode(column), QHeaderView::Interactive);
        QVERIFY(report->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
    }

    // Double-click enters a folder and updates the status label and the path box, always with a
    // trailing "/".
    void navigation()
    {
        auto window = loadedWindow();
        select(*window, {"Work"});
        emit window->lstLocalFileList->DblClick();
        QCOMPARE(window->currentLocalFolder(), folder() + "Work/");
        QCOMPARE(window->lblStatus->text(), QString("Local folder changed."));
        QCOMPARE(rowTexts(window->lstLocalFileList), QStringList({"Deeper"}));
        QCOMPARE(window->cboLocalPath->currentText(), folder() + "Work/");

        // Up returns to the home folder, which lists all five entries again.
        window->cmdUpLocal->click();
        QCOMPARE(window->currentLocalFolder(), folder());
        QCOMPARE(window->lstLocalFileList->rowCount(), 5);

        // Typed into the box, with or without the final "/".
        window->cboLocalPath->setEditText(folder() + "docs");
        // Emitting returnPressed stands for the user pressing Enter. "docs" without a slash is
        // stored as "docs/".
        emit window->cboLocalPath->lineEdit()->returnPressed();
        QCOMPARE(window->currentLocalFolder(), folder() + "docs/");
        QCOMPARE(rowTexts(window->lstLocalFileList), QStringList({"Inner.txt"}));

        // Picking the folder shown does not list it again.
        QVERIFY(writeWholeFile(folder() + "docs/new.txt", "x"));
        // new.txt is written after docs was listed. Re-activating the same path keeps 1 row, which
        // shows the list was not reloaded.
        const int index = window->cboLocalPath->findText(folder() + "docs/");
        QVERIFY(index >= 0);
        emit window->cboLocalPath->activated(index);
        QCOMPARE(window->lstLocalFileList->rowCount(), 1);

        // The root: up from a folder just below it, and once more.
        window->cboLocalPath->setEditText("/tmp/");
        emit window->cboLocalPath->lineEdit()->returnPressed();
        window->cmdUpLocal->click();
        QCOMPARE(window->currentLocalFolder(), QString("/"));
        window->cmdUpLocal->click();
        QCOMPARE(window->lblStatus->text(), QString("Local path already at root folder."));
        QCOMPARE(window->currentLocalFolder(), QString("/"));
    }

    // A folder that does not exist gives exactly one error prompt, answered Ok. The message names
    // the path with the trailing "/" added, and the list is left empty.
    void folderThatCannotBeRead()
    {
        auto window = loadedWindow();
        ScriptedPrompts prompts;
        prompts.answer(Answer::Ok);
        window->cboLocalPath->setEditText(folder() + "missing");
        emit window->cboLocalPath->lineEdit()->returnPressed();
        QCOMPARE(prompts.asked().size(), 1u);
        QCOMPARE(prompts.asked()[0].text, "Cannot read the contents of " + folder() + "missing/");
        QCOMPARE(prompts.asked()[0].title, QString("FTP Client[Error]"));
        QCOMPARE(window->lstLocalFileList->rowCount(), 0);
    }

    // Rename asks two things in order: a Yes/No confirmation (asked()[0]) and then the new name
    // (asked()[1]).
    void renameFile()
    {
        auto window = loadedWindow();
        select(*window, {"readme.txt"});
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Yes);
            prompts.input("README.md");
            window->mnuLocalRename->trigger();
            QCOMPARE(prompts.asked()[0].text, "Rename local file " + folder() + "readme.txt?");
            QCOMPARE(prompts.asked()[0].title, QString("FTP Client[Confirm]"));
            QCOMPARE(prompts.asked()[1].text, "Enter the new name for " + folder() + "readme.txt");
        }
        // The list is reloaded after renaming, so the new name appears as a row.
        QCOMPARE(window->lblStatus->text(), QString("Local file renamed."));
        QVERIFY(QFileInfo::exists(folder() + "README.md"));
        QVERIFY(rowOf(window->lstLocalFileList, "README.md") >= 0);

        // An empty new name ends the rename without changing anything.
        select(*window, {"README.md"});
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Yes);
            prompts.input("");
            window->mnuLocalRename->trigger();
        }
        QCOMPARE(window->lblStatus->text(), QString("Local file not renamed."));

        // Onto a name that exists: refused, both files kept.
        select(*window, {"README.md"});
        {
            // Here a third prompt follows: the error, answered Ok.
            ScriptedPrompts prompts;
            prompts.answer(Answer::Yes);
            prompts.input("b.gif");
            prompts.answer(Answer::Ok);
            window->mnuLocalRename->trigger();
            QCOMPARE(prompts.asked()[2].text, "Cannot rename " + folder() + "README.md");
        }
        QCOMPARE(window->lblStatus->text(), QString("Local file not renamed."));
        QVERIFY(QFileInfo::exists(folder() + "README.md"));
        // b.gif still has its 3 bytes, so it was not overwritten by README.md.
        QCOMPARE(QFileInfo(folder() + "b.gif").size(), 3);
    }

    // Answering No leaves the files in place. Answering Yes deletes every selected file and drops
    // its row.
    void eraseFiles()
    {
        auto window = loadedWindow();
        select(*window, {"b.gif", "readme.txt"});
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::No);
            window->mnuErase->trigger();
        }
        QCOMPARE(window->lblStatus->text(), QString("Local file(s) not deleted."));
        QVERIFY(QFileInfo::exists(folder() + "b.gif"));
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Yes);
            window->mnuErase->trigger();
            QCOMPARE(prompts.asked()[0].text, QString("Are you sure you want to delete the selected local file(s)?"));
        }
        QCOMPARE(window->lblStatus->text(), QString("Local file(s) deleted."));
        QVERIFY(!QFileInfo::exists(folder() + "b.gif"));
        QVERIFY(!QFileInfo::exists(folder() + "readme.txt"));
        // The two folders and Photo.GIF are what remains of the five entries.
        QCOMPARE(rowTexts(window->lstLocalFileList), QStringList({"docs", "Work", "Photo.GIF"}));
    }

    // Each selected entry, file or folder, goes to the trash of the data home.
    void sendToTrash()
    {
        // The selection mixes two folders and a file, and all three are moved.
        auto window = loadedWindow();
        select(*window, {"docs", "Work", "readme.txt"});
        ScriptedPrompts prompts;
        prompts.answer(Answer::Yes);
        window->mnuRecycle->trigger();
        QCOMPARE(prompts.asked()[0].text, QString("do you want to send this files to recycle bin"));
        QDir trash(home_->trashFiles());
        // QDir::Name sorts by case, so "Work" comes before "docs" here, unlike in the pane.
        QCOMPARE(trash.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({"Work", "docs", "readme.txt"}));
        // A folder moves with its contents.
        QVERIFY(QFileInfo::exists(home_->trashFiles() + "/docs/Inner.txt"));
        QCOMPARE(rowTexts(window->lstLocalFileList), QStringList({"b.gif", "Photo.GIF"}));
    }

    // Emptying asks first and never follows a link out of the trash.
    void emptyTrash()
    {
        // A folder outside the home folder holds a file that must survive emptying.
        QTemporaryDir outside;
        QVERIFY(writeWholeFile(outside.filePath("precious/keep.txt"), "x"));
        auto window = loadedWindow();
        select(*window, {"readme.txt"});
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Yes);
            window->mnuRecycle->trigger();
        }
        // A link inside the trash points at the outside folder, so a recursive delete could reach
        // it.
        QVERIFY(QFile::link(outside.filePath("precious"), home_->trashFiles() + "/link-out"));
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::No);
            window->mnuEmptyRecycleBin->trigger();
            // The question offers Yes and No. Answering No keeps the trashed readme.txt.
            QCOMPARE(prompts.asked()[0].buttons, Buttons::YesNo);
        }
        QVERIFY(QFileInfo::exists(home_->trashFiles() + "/readme.txt"));
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Yes);
            window->mnuEmptyRecycleBin->trigger();
        }
        // After Yes, the trash files folder is empty, hidden and system entries included, and so
        // is its info folder. Yet keep.txt behind the link still exists.
        QVERIFY(QDir(home_->trashFiles()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System));
        QVERIFY(QDir(home_->root() + "/share/Trash/info").isEmpty());
        QVERIFY(QFileInfo::exists(outside.filePath("precious/keep.txt")));

        // A trash folder reached through a link is left alone.
        QVERIFY(QDir().mkpath(outside.filePath("other/files")));
        QVERIFY(writeWholeFile(outside.filePath("other/files/stays"), "x"));
        // The whole share/Trash folder is replaced by a link to an outside folder that has its own
        // files subfolder.
        QVERIFY(QDir(home_->root() + "/share/Trash").removeRecursively());
        QVERIFY(QFile::link(outside.filePath("other"), home_->root() + "/share/Trash"));
        // Emptying still returns a value, but the file under the linked folder remains.
        QVERIFY(EmptyRecycleBin(TrashFolders({})).has_value());
        QVERIFY(QFileInfo::exists(outside.filePath("other/files/stays")));
    }

    // The entered name becomes a folder on disk and a row in the list.
    void createFolder()
    {
        auto window = loadedWindow();
        {
            ScriptedPrompts prompts;
            prompts.input("New Folder");
            window->mnuLocalCreateFolder->trigger();
            QCOMPARE(prompts.asked()[0].text, QString("Enter the name of the local folder you wish to create."));
        }
        QVERIFY(QFileInfo(folder() + "New Folder").isDir());
        QVERIFY(rowOf(window->lstLocalFileList, "New Folder") >= 0);
        ScriptedPrompts prompts;
        // A cancelled input (no value) creates nothing, so the count stays 5 + 1 = 6.
        prompts.input(std::nullopt);
        window->mnuLocalCreateFolder->trigger();
        QCOMPARE(window->lstLocalFileList->rowCount(), 6);
    }

    // The filter "*.gif" matches both b.gif and Photo.GIF regardless of case, and hides the
    // folders.
    void filterLastsUntilTheNextReload()
    {
        auto window = loadedWindow();
        {
            ScriptedPrompts prompts;
            prompts.input("*.gif");
            window->mnuLocalDefineTypes->trigger();
            QCOMPARE(prompts.asked()[0].title, QString("Define Type For Local Server Directory Listing"));
        }
        QCOMPARE(rowTexts(window->lstLocalFileList), QStringList({"b.gif", "Photo.GIF"}));
        // Refresh drops the filter and lists all 5 entries again.
        window->mnuLocalRefresh->trigger();
        QCOMPARE(window->lstLocalFileList->rowCount(), 5);
        {
            ScriptedPrompts prompts;
            // An empty filter brings a second prompt, a message answered Ok.
            prompts.input("");
            prompts.answer(Answer::Ok);
            window->mnuLocalDefineTypes->trigger();
            QCOMPARE(prompts.asked()[1].text, QString("No command entered, quiting"));
        }
        // All Files shows the full listing of 5.
        window->mnuLocalAllFiles->trigger();
        QCOMPARE(window->lstLocalFileList->rowCount(), 5);
    }

    // With folders in a multiple selection, Erase stays enabled but Rename does not. Send is off
    // because no server is connected.
    void commandStates()
    {
        auto window = loadedWindow();
        select(*window, {"docs", "Work", "readme.txt"});
        QVERIFY(window->mnuErase->isEnabled());
        QVERIFY(!window->mnuLocalRename->isEnabled());
        QVERIFY(!window->cmdSend->isEnabled()); // not connected
        // A folder alone disables Erase. A single file enables Erase, Rename and Create Folder.
        select(*window, {"docs"});
        QVERIFY(!window->mnuErase->isEnabled());
        QVERIFY(!window->mnuLocalRename->isEnabled());
        select(*window, {"readme.txt"});
        QVERIFY(window->mnuErase->isEnabled());
        QVERIFY(window->mnuLocalRename->isEnabled());
        QVERIFY(window->mnuLocalCreateFolder->isEnabled());

        // Double-clicking a file tries to upload it, which is refused while not connected.
        emit window->lstLocalFileList->DblClick();
        QCOMPARE(window->lblStatus->text(), QString("Cannot upload file(s) when not connected."));
    }

    void openFindAndProperties()
    {
        auto window = loadedWindow();
        // OpenedUrls records the URLs the window asks the desktop to open, in place of real
        // opening.
        OpenedUrls opened;
        select(*window, {"readme.txt"});
        window->mnuOpenFile->trigger();
        QCOMPARE(opened.urls, QList<QUrl>({QUrl::fromLocalFile(folder() + "readme.txt")}));

        // With nothing selected, Properties only shows a message, with no icon.
        window->lstLocalFileList->currentView()->clearSelection();
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Ok);
            window->mnuProperties->trigger();
            QCOMPARE(prompts.asked()[0].text, QString("Properties of what, Please select an item?"));
            QCOMPARE(prompts.asked()[0].icon, Icon::None);
        }
        select(*window, {"readme.txt"});
        window->mnuProperties->trigger();
        auto* sheet = window->findChild<frmProperties*>();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        // The size reads "5 Bytes (5 bytes)" for the 5-byte readme.txt. Location is the home
        // folder, and permissions start with owner read and write.
        QCOMPARE(sheet->field("Size:"), QString("5 Bytes (5 bytes)"));
        QCOMPARE(sheet->field("Location:"), home_->home());
        QVERIFY(sheet->field("Permissions:").startsWith("rw"));
        sheet->close();

        window->mnuFindFiles->trigger();
        frmFindFiles* find = window->findFiles();
        QVERIFY(find && find->isVisible());
        find->txtLookIn->setText(home_->home());
        // "*.TXT" finds lower-case ".txt" names, so the name match ignores case. Subfolders are
        // searched by default, which adds docs/Inner.txt.
        find->txtNamed->setText("*.TXT");
        find->findNow();
        QStringList found;
        for (int i = 0; i < find->lstResults->topLevelItemCount(); ++i)
            found << find->lstResults->topLevelItem(i)->text(0);
        found.sort();
        QCOMPARE(found, QStringList({"Inner.txt", "readme.txt"}));
        QCOMPARE(find->lblFound->text(), QString("2 file(s) found."));
        // Without subfolders, only readme.txt at the top is found.
        find->chkSubfolders->setChecked(false);
        find->findNow();
        QCOMPARE(find->lstResults->topLevelItemCount(), 1);
        // Unloading the main window closes the find window. The check polls for up to 2000 ms
        // because the window may not be gone at once.
        window->Form_Unload();
        QVERIFY(waitUntil([&] { return !window->findFiles(); }, 2000));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QUENMAR_TEST_MAIN(TestLocalPane)
#include "tst_localpane.moc"
