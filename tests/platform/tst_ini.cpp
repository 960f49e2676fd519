/*
 * Tests the INI helpers against real files in the data folder: reading one value, writing or
 * replacing one, refusing bad names or values, deleting keys and sections, and listing sections
 * and entries. Each data-driven test takes its file content from a data row, writes it through
 * prepare and calls the helper. init removes the file before every row, so rows that use
 * missingFile really start with no file. The expected results define the parsing rules the helpers
 * share: names match regardless of case, the first matching section and key count, one enclosing
 * pair of quotes is stripped, and a byte order mark and Latin-1 bytes are handled.
 */
#include "platform/ini/ini.h"
#include "platform/paths/paths.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QApplication>
#include <QFile>

#include <fstream>

using namespace platform;
using namespace std::string_literals;

namespace {

// prepare compares content by value, so any row that needs the file to be absent uses this as its
// content column.
const QByteArray missingFile = QByteArray("<missing>");

} // namespace

using OptionalText = std::optional<std::string>;
// Registers std::optional<std::string> as a metatype so it can be a QTest column and be fetched
// with QFETCH; an empty optional stands for "no value found".
Q_DECLARE_METATYPE(OptionalText)

class TestIni : public QObject {
    Q_OBJECT

private:
    // Set anew in init for each test function, so each test works on its own file.
    std::filesystem::path file_;

    // A content of missingFile means no file at all.
    void prepare(const QByteArray& content)
    {
        if (content != missingFile)
            QVERIFY(writeWholeFile(file_, content));
    }

private slots:
    // QTest calls this before every data row as well as every plain test, so each row starts from
    // a removed file.
    void init()
    {
        // The file is named after the running test function, for example readString.ini, inside
        // whatever folder dataDir resolves to.
        file_ = platform::dataDir() / (QTest::currentTestFunction() + ".ini"s);
        // Removing a file that does not exist is not an error here, so the first row of a test
        // behaves like every later row.
        std::filesystem::remove(file_);
    }

    void readString_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<OptionalText>("expected");
        // Mixes CRLF line ends with a key whose value is empty, so "empty value" must return an
        // empty string rather than no value.
        const QByteArray yalt = "[Yalt]\r\n04012=&Pause\r\nempty=\r\n";
        QTest::newRow("found") << yalt << "Yalt" << "04012" << 500 << OptionalText("&Pause");
        QTest::newRow("missing file") << missingFile << "Yalt" << "04012" << 500 << OptionalText();
        QTest::newRow("missing section") << yalt << "Other" << "04012" << 500 << OptionalText();
        QTest::newRow("missing key") << yalt << "Yalt" << "04013" << 500 << OptionalText();
        QTest::newRow("empty value") << yalt << "Yalt" << "empty" << 500 << OptionalText("");
        QTest::newRow("names ignore case") << QByteArray("[YALT]\nKey=v\n") << "yalt" << "KEY" << 500 << OptionalText("v");
        QTest::newRow("blanks around names and value")
            << QByteArray("  [ Yalt ]  \n\t key \t=  User   \n") << "Yalt" << "key" << 500 << OptionalText("User");
        QTest::newRow("quotes keep inner blanks")
            << QByteArray("[S]\nk=  \"  a  \"  \n") << "S" << "k" << 500 << OptionalText("  a  ");
        QTest::newRow("single quotes") << QByteArray("[S]\nk='x y'\n") << "S" << "k" << 500 << OptionalText("x y");
        // Only one enclosing pair is removed: ""x"" becomes "x" with its inner quotes kept.
        QTest::newRow("one pair only") << QByteArray("[S]\nk=\"\"x\"\"\n") << "S" << "k" << 500 << OptionalText("\"x\"");
        // Quotes are stripped only when the same quote character opens and closes the value;
        // otherwise the value is returned as written.
        QTest::newRow("unmatched quote") << QByteArray("[S]\nk=\"abc\n") << "S" << "k" << 500 << OptionalText("\"abc");
        QTest::newRow("mixed quotes") << QByteArray("[S]\nk=\"abc'\n") << "S" << "k" << 500 << OptionalText("\"abc'");
        QTest::newRow("equals sign in value") << QByteArray("[S]\nk=a=b\n") << "S" << "k" << 500 << OptionalText("a=b");
        // The buffer keeps one slot back: 600 characters with a buffer of 500 give 499.
        QTest::newRow("long value cut at the buffer")
            << "[S]\r\nk=" + QByteArray(600, 'x') + "\r\n" << "S" << "k" << 500 << OptionalText(std::string(499, 'x'));
        // Each of these five letters takes two bytes in UTF-8, yet a buffer of 4 still yields
        // three letters, so the limit is counted in characters.
        QTest::newRow("buffer counts characters, not bytes")
            << QByteArray("[S]\nk=äöüßé\n") << "S" << "k" << 4 << OptionalText("äöü");
        // Quotes are removed before the cut: "abcdef" becomes abcdef, and a buffer of 4 keeps abc.
        QTest::newRow("cut after the quotes are removed")
            << QByteArray("[S]\nk=\"abcdef\"\n") << "S" << "k" << 4 << OptionalText("abc");
        // Only the first [S] is searched; it has no k, so the k in the repeated [S] is never
        // found.
        QTest::newRow("first section counts")
            << QByteArray("[S]\na=1\n[S]\nk=2\n") << "S" << "k" << 500 << OptionalText();
        QTest::newRow("first key counts") << QByteArray("[S]\nk=1\nK=2\n") << "S" << "k" << 500 << OptionalText("1");
        QTest::newRow("key of another section")
            << QByteArray("[A]\nk=1\n[B]\nx=2\n") << "B" << "k" << 500 << OptionalText();
        // Entries above the first header belong to no section, even though [S] follows.
        QTest::newRow("entry before any section") << QByteArray("k=1\n[S]\n") << "S" << "k" << 500 << OptionalText();
        // A line starting with ; is a comment, so even asking for the key ";k" finds nothing.
        QTest::newRow("comment is no key") << QByteArray("[S]\n;k=1\n") << "S" << ";k" << 500 << OptionalText();
        QTest::newRow("last line without line break") << QByteArray("[S]\r\nk=end") << "S" << "k" << 500 << OptionalText("end");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[S]\r\nk=v\r\n") << "S" << "k" << 500 << OptionalText("v");
        // Bytes that are not valid UTF-8 are read as Latin-1 and returned as UTF-8.
        QTest::newRow("Latin-1 file") << QByteArray("[S]\r\nk=caf\xE9\r\n") << "S" << "k" << 500 << OptionalText("café");
    }
    void readString()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(int, bufferSize);
        QFETCH(OptionalText, expected);
        prepare(content);
        // Section and key reach the helper as UTF-8 std::string, and the optional result is
        // compared whole, so found-empty and not-found stay distinct.
        QCOMPARE(ini::readString(file_, section.toStdString(), key.toStdString(), bufferSize), expected);
    }

    void writeString_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("new file") << missingFile << "S" << "k" << "v" << QByteArray("[S]\r\nk=v\r\n");
        // Section "a" matches [A], and key "k" matches "  K = old  ", which becomes "K=new": the
        // stored key spelling and that line's LF are kept, blanks are dropped, and every other
        // line is left byte for byte.
        QTest::newRow("replaced in place, the rest untouched")
            << QByteArray("; note\r\n[A]\nx=1\n  K = old  \n[B]\r\nk=2") << "a" << "k" << "new"
            << QByteArray("; note\r\n[A]\nx=1\nK=new\n[B]\r\nk=2");
        // The new entry goes right after x=1, ahead of the blank line that separates the sections.
        QTest::newRow("appended after the section's last entry")
            << QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n") << "A" << "k" << "v"
            << QByteArray("[A]\r\nx=1\r\nk=v\r\n\r\n[B]\r\ny=2\r\n");
        // A line written by the helper always ends in CRLF, even in a file whose other lines end
        // in LF.
        QTest::newRow("appended to an empty section")
            << QByteArray("[A]\n[B]\n") << "A" << "k" << "v" << QByteArray("[A]\nk=v\r\n[B]\n");
        // A line break is added to the last line first, so the new entry does not join it.
        QTest::newRow("appended to a last line without line break")
            << QByteArray("[A]\r\nx=1") << "A" << "k" << "v" << QByteArray("[A]\r\nx=1\r\nk=v\r\n");
        QTest::newRow("new section at the end")
            << QByteArray("[A]\nx=1\n") << "New" << "k" << "v" << QByteArray("[A]\nx=1\n[New]\r\nk=v\r\n");
        QTest::newRow("new section after a last line without line break")
            << QByteArray("[A]\nx=1") << "New" << "k" << "v" << QByteArray("[A]\nx=1\r\n[New]\r\nk=v\r\n");
        QTest::newRow("byte order mark kept")
            << QByteArray("\xEF\xBB\xBF[S]\r\nk=1\r\n") << "S" << "k" << "2" << QByteArray("\xEF\xBB\xBF[S]\r\nk=2\r\n");
        // The whole file is rewritten as UTF-8, including the untouched Latin-1 line.
        QTest::newRow("Latin-1 file becomes UTF-8")
            << QByteArray("[S]\r\nn=caf\xE9\r\n") << "S" << "k" << "ü" << QByteArray("[S]\r\nn=café\r\nk=ü\r\n");
        QTest::newRow("empty value") << QByteArray("[S]\r\nk=1\r\n") << "S" << "k" << "" << QByteArray("[S]\r\nk=\r\n");
        // Blanks at the ends are quoted so that reading, which trims blanks, gives them back.
        QTest::newRow("blanks at the ends are quoted")
            << missingFile << "S" << "k" << "  a  " << QByteArray("[S]\r\nk=\"  a  \"\r\n");
        // A value that already starts and ends with quotes gets one more pair, because reading
        // strips exactly one pair.
        QTest::newRow("enclosing quotes are quoted")
            << missingFile << "S" << "k" << "\"a\"" << QByteArray("[S]\r\nk=\"\"a\"\"\r\n");
    }
    void writeString()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, expected);
        prepare(content);
        QVERIFY(ini::writeString(file_, section.toStdString(), key.toStdString(), value.toStdString()));
        QCOMPARE(readWholeFile(file_), expected);
        // Checks the round trip with readString's default buffer size; the optional result is
        // compared with a plain string.
        QCOMPARE(ini::readString(file_, section.toStdString(), key.toStdString()), value.toStdString());
    }

    // Byte-array columns let a row carry an embedded NUL, which a QString built from a C string
    // would lose.
    void writeStringRefuses_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("CR in value") << QByteArray("S") << QByteArray("k") << QByteArray("a\rb");
        QTest::newRow("LF in value") << QByteArray("S") << QByteArray("k") << QByteArray("a\nb");
        QTest::newRow("NUL in value") << QByteArray("S") << QByteArray("k") << QByteArray("a\0b", 3);
        // A line break in a key would start a new line that reads as the section header [X].
        QTest::newRow("LF in key") << QByteArray("S") << QByteArray("k\n[X]") << QByteArray("v");
        QTest::newRow("CR in section") << QByteArray("S\r") << QByteArray("k") << QByteArray("v");
        QTest::newRow("equals sign in key") << QByteArray("S") << QByteArray("a=b") << QByteArray("v");
        QTest::newRow("key that reads as a section") << QByteArray("S") << QByteArray("[k") << QByteArray("v");
        QTest::newRow("key that reads as a comment") << QByteArray("S") << QByteArray(";k") << QByteArray("v");
        // A key made only of blanks is empty once trimmed, so it is refused like an empty key.
        QTest::newRow("empty key") << QByteArray("S") << QByteArray(" ") << QByteArray("v");
        QTest::newRow("bracket in section") << QByteArray("S]") << QByteArray("k") << QByteArray("v");
        QTest::newRow("empty section") << QByteArray("") << QByteArray("k") << QByteArray("v");
    }
    void writeStringRefuses()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        const QByteArray content = "[S]\r\nk=old\r\n";
        QVERIFY(writeWholeFile(file_, content));
        QVERIFY(!ini::writeString(file_, section.toStdString(), key.toStdString(), value.toStdString()));
        // The file must stay byte for byte the same, so a refused write changes nothing on disk.
        QCOMPARE(readWholeFile(file_), content);
    }

    void deleteKeyAndSection()
    {
        QVERIFY(writeWholeFile(file_, "[A]\r\nx=1\r\nk=2\r\n[B]\r\ny=3\r\n[C]\nz=4"));
        // Section and key match regardless of case, so "a" and "K" remove k=2 from [A].
        QVERIFY(ini::deleteKey(file_, "a", "K"));
        // Deleting a key that is not there still returns true, as does deleting a missing section
        // below.
        QVERIFY(ini::deleteKey(file_, "A", "missing"));
        QVERIFY(ini::deleteSection(file_, "b"));
        QVERIFY(ini::deleteSection(file_, "missing"));
        // Deleting [B] removes its header and entries, while [C] keeps its LF and its last line
        // without a line break.
        QCOMPARE(readWholeFile(file_), QByteArray("[A]\r\nx=1\r\n[C]\nz=4"));
        // Deleting from a file that does not exist returns true and, as the next line checks, does
        // not create it.
        QVERIFY(ini::deleteKey(file_.parent_path() / "none.ini", "A", "x"));
        QVERIFY(!std::filesystem::exists(file_.parent_path() / "none.ini"));
    }

    void listings()
    {
        QVERIFY(writeWholeFile(file_, "[Files]\r\nURL1=\"http://127.0.0.1/a\"\r\n;skip\r\nSize1 = 10 \r\n[Other]\r\n[FILES]\r\nx=1\r\n"));
        // [FILES] repeats Files apart from case, so it is not listed a second time.
        QCOMPARE(ini::sectionNames(file_), (std::vector<std::string>{"Files", "Other"}));
        const std::vector<std::pair<std::string, std::string>> expected{{"URL1", "http://127.0.0.1/a"}, {"Size1", "10"}};
        // Only the first Files section is listed: the comment is skipped, quotes are stripped,
        // blanks are trimmed, and x=1 from [FILES] is left out.
        QCOMPARE(ini::sectionEntries(file_, "files"), expected);
        QVERIFY(ini::sectionEntries(file_, "missing").empty());
        // A missing file yields an empty list rather than an error.
        QVERIFY(ini::sectionNames(file_.parent_path() / "none.ini").empty());
    }

    void writesLeaveNoTemporaryFiles()
    {
        for (int i = 0; i < 5; ++i)
            QVERIFY(ini::writeString(file_, "S", "k" + std::to_string(i), "v"));
        // After five writes to the same file, nothing ending in .tmp may remain in its folder.
        for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path()))
            QVERIFY2(!entry.path().filename().string().ends_with(".tmp"), entry.path().c_str());
    }
};

QUENMAR_TEST_MAIN(TestIni)
#include "tst_ini.moc"
