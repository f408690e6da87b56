#pragma once
// One test program per subsystem folder holds several QtTest suites; each
// tst_<name>.cpp registers its suite under its file name with VARNIX_TEST_MAIN
// (in place of QTEST_MAIN). The program's first argument names the suite; the
// rest go to QtTest as usual. Child processes a suite starts of its own program
// run the same suite (the name travels in the environment).

#include <QApplication>
#include <QTest>

namespace TestMain {

using SuiteMain = int (*)(int argc, char** argv);
// Registers a suite under the base name of `sourceFile`.
bool addSuite(const char* sourceFile, SuiteMain main);

// Creates the process-wide objects of every subsystem the program links, by
// their Modules in subsystem order (written per folder by tests/tests.cmake).
// main() calls it before a suite runs and destroys them after.
void createProcessObjects();

} // namespace TestMain

#define VARNIX_TEST_MAIN(TestObject)                                                                                   \
    namespace {                                                                                                        \
    int varnixSuiteMain(int argc, char* argv[])                                                                        \
    {                                                                                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        QTEST_MAIN_SETUP()                                                                                             \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    const bool varnixSuiteAdded = TestMain::addSuite(__FILE__, varnixSuiteMain);                                       \
    }

// For a suite that writes its own `int suiteMain(int argc, char** argv)`.
#define VARNIX_TEST_CUSTOM_MAIN(function)                                                                              \
    namespace {                                                                                                        \
    const bool varnixSuiteAdded = TestMain::addSuite(__FILE__, function);                                              \
    }
