#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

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

inline std::optional<int> noChildRole(int, char**)
{
    return std::nullopt;
}

// Like QTEST_MAIN, with the environment set up before the application object exists.
#define QUENMAR_TEST_MAIN(TestObject) QUENMAR_TEST_MAIN_WITH_CHILD_ROLES(TestObject, noChildRole)

// The same for a test that starts itself as a child process: childRole(argc, argv) runs first,
// and when it returns an exit code the process is such a child and ends with it.
#define QUENMAR_TEST_MAIN_WITH_CHILD_ROLES(TestObject, childRole)      \
    int main(int argc, char **argv)                                     \
    {                                                                   \
        if (const std::optional<int> childExit = childRole(argc, argv)) \
            return *childExit;                                          \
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
