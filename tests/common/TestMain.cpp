/*
 * Keeps a registry of suites and decides which to run: the one named by the first argument, else
 * the one named in the environment, else, without arguments, each in its own child process. A
 * suite run in this process is framed by creating and destroying the process objects.
 */
#include "TestMain.h"

#include "lib/ProcessObject.h"

#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const suiteVariable = "VARNIX_TEST_SUITE";

// Suites register during static initialisation, whose order across source files is not fixed; a
// function-local map exists from its first use.
std::map<std::string, TestMain::SuiteMain>& suites()
{
    static std::map<std::string, TestMain::SuiteMain> registered;
    return registered;
}

// Runs every suite in a child process of its own, one after the other.
int runAll(const char* program)
{
    int failed = 0;
    for (const auto& [name, main] : suites()) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(program), {QString::fromStdString(name)});
        child.waitForFinished(-1);
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::fprintf(stderr, "suite %s failed\n", name.c_str());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

int runSuite(TestMain::SuiteMain suite, int argc, char** argv)
{
    TestMain::createProcessObjects();
    const int status = suite(argc, argv);
    ProcessObjects::destroyAll();
    return status;
}

} // namespace

bool TestMain::addSuite(const char* sourceFile, SuiteMain main)
{
    suites()[QFileInfo(QString::fromLocal8Bit(sourceFile)).completeBaseName().toStdString()] = main;
    return true;
}

int main(int argc, char** argv)
{
    if (argc > 1 && suites().count(argv[1])) {
        // Inherited by processes the suite starts, which then find it through the second lookup
        // below.
        qputenv(suiteVariable, argv[1]);
        std::vector<char*> rest{argv[0]};
        // Drops the suite name: {prog, tst_a, -v2} with argc 3 becomes {prog, -v2} with argc 2.
        for (int i = 2; i < argc; ++i)
            rest.push_back(argv[i]);
        rest.push_back(nullptr);
        return runSuite(suites()[argv[1]], argc - 1, rest.data());
    }
    const QByteArray inherited = qgetenv(suiteVariable);
    if (!inherited.isEmpty() && suites().count(inherited.toStdString()))
        return runSuite(suites()[inherited.toStdString()], argc, argv);
    if (argc == 1)
        return runAll(argv[0]);
    std::fprintf(stderr, "Unknown suite \"%s\". Suites:\n", argv[1]);
    for (const auto& entry : suites())
        std::fprintf(stderr, "  %s\n", entry.first.c_str());
    return 2;
}
