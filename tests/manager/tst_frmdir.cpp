#include "manager/frmdir.h"
#include "shared/language.h"
#include "tests/support/testenvironment.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>

namespace {

QListWidgetItem* itemFor(QListWidget* list, const QString& path)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toString() == path)
            return list->item(i);
    }
    return nullptr;
}

// Shows the picker modally, as the Browse buttons do, and runs action while it is open.
void showModally(frmDir& picker, std::function<void()> action)
{
    QTimer::singleShot(0, &picker, action);
    picker.exec();
}

} // namespace

class TestFrmDir : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QDir(dir_.path()).mkpath("Downloads/inner");
        QDir::setCurrent(dir_.path());
    }

    void cancelAtFirstUseReturnsEmpty()
    {
        frmDir picker;
        showModally(picker, [&] { picker.Command2->click(); });
        QVERIFY(picker.strDirPath.isEmpty());
        QVERIFY(picker.isHidden());
    }

    void opensInTheCurrentFolderAndItsDrive()
    {
        frmDir picker;
        QCOMPARE(picker.dirPath(), QDir::cleanPath(QDir::currentPath()));
        QVERIFY(itemFor(picker.lstDir, QDir::cleanPath(QDir::currentPath() + "/Downloads")));
        QVERIFY(itemFor(picker.lstDir, "/"));
        QVERIFY(picker.lstDrive->count() > 0);
        QCOMPARE(picker.lstDrive->currentData().toString(), QStorageInfo(QDir::currentPath()).rootPath());
    }

    void chosenByClicksWithoutTrailingSlash_CancelKeepsEarlierOk()
    {
        frmDir picker;
        const QString downloads = QDir::cleanPath(QDir::currentPath() + "/Downloads");
        showModally(picker, [&] {
            // A double click opens the folder; a click then puts the open folder into the box.
            emit picker.lstDir->itemDoubleClicked(itemFor(picker.lstDir, downloads));
            emit picker.lstDir->itemClicked(itemFor(picker.lstDir, downloads + "/inner"));
            picker.Command1->click();
        });
        QCOMPARE(picker.strDirPath, downloads);
        QVERIFY(itemFor(picker.lstDir, downloads + "/inner"));

        showModally(picker, [&] {
            picker.txtPath->setText("/typed/elsewhere");
            picker.reject();
        });
        QCOMPARE(picker.strDirPath, downloads);
        QCOMPARE(picker.txtPath->text(), QString("/typed/elsewhere"));
    }

    void rootComesWithItsSlash_TypedPathUnchecked()
    {
        frmDir picker;
        showModally(picker, [&] {
            emit picker.lstDir->itemDoubleClicked(itemFor(picker.lstDir, "/"));
            picker.Command1->click();
        });
        QCOMPARE(picker.strDirPath, QString("/"));

        showModally(picker, [&] {
            picker.txtPath->setText("no such folder ");
            picker.Command1->click();
        });
        QCOMPARE(picker.strDirPath, QString("no such folder "));
    }

    void driveChangeOpensItsRoot()
    {
        frmDir picker;
        picker.lstDrive->setCurrentIndex(0);
        emit picker.lstDrive->activated(0);
        QCOMPARE(picker.dirPath(), QDir::cleanPath(picker.lstDrive->itemData(0).toString()));
    }

    void languageLayoutAndCaptions()
    {
        LangFile = "Arabic.ini";
        frmDir arabic;
        QCOMPARE(arabic.layoutDirection(), Qt::RightToLeft);
        LangFile = "arabic.ini";
        frmDir other;
        QCOMPARE(other.layoutDirection(), Qt::LeftToRight);
        // No language file here: the window keeps readable captions.
        QCOMPARE(other.windowTitle(), QString("Select Directory"));
        QCOMPARE(other.Command1->text(), QString("&Ok"));
        QCOMPARE(other.Command2->text(), QString("&Cancel"));
        LangFile.clear();
    }
};

QUENMAR_TEST_MAIN(TestFrmDir)
#include "tst_frmdir.moc"
