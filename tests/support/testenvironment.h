#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtTest>

// Gives a test its own registry, data and runtime folders so it never touches the real home.
class TestEnvironment {
public:
    TestEnvironment();
    QString root() const { return dir_.path(); }
    QString registryDir() const { return dir_.path() + "/registry"; }
    QString dataDir() const { return dir_.path() + "/data"; }
    QString runtimeDir() const { return dir_.path() + "/runtime"; }

private:
    QTemporaryDir dir_;
};

// Like QTEST_MAIN, with the environment set up before the application object exists.
#define QUENMAR_TEST_MAIN(TestObject)                                   \
    int main(int argc, char **argv)                                     \
    {                                                                   \
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() \
                                       ? QByteArray("offscreen")        \
                                       : qgetenv("QT_QPA_PLATFORM"));   \
        TestEnvironment environment;                                    \
        QApplication app(argc, argv);                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                        \
        TestObject tc;                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                      \
        return QTest::qExec(&tc, argc, argv);                           \
    }
