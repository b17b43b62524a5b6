/*
 * Relaunches the running test program to run a single test in a fresh process. The parent adds a
 * marker variable to the child's environment and limits it with a gtest filter naming the current
 * suite and test. InChildProcess reports that marker, so each test branches on it.
 * EnvironmentWithLanguage builds such an environment with LANG as the only language setting left.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

namespace uitest {

namespace {

const QString kChildMarker = QStringLiteral("UITEST_CHILD_PROCESS");
constexpr int kChildTimeoutMs = 120000;

}  // namespace

bool InChildProcess() {
    // Only the variable's presence counts; its value is never read.
    return qEnvironmentVariableIsSet(kChildMarker.toLatin1().constData());
}

void RunThisTestInChildProcess(QProcessEnvironment environment) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    environment.insert(kChildMarker, QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same executable, filtered to exactly "Suite.Test", so it reruns only the
    // calling test.
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2")
             .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    // A child still running after 120 s fails here, and the test returns before reading any
    // output.
    ASSERT_TRUE(child.waitForFinished(kChildTimeoutMs)) << child.errorString().toStdString();
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches no test still exits with code 0, so the passed count is what proves
    // the test ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();  // it ran
}

QProcessEnvironment EnvironmentWithLanguage(const QString& locale) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL, LC_MESSAGES and LANGUAGE take precedence over LANG, so they are removed; otherwise
    // LANG alone would not decide the language.
    for (const char* overriding : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
        environment.remove(QString::fromLatin1(overriding));
    }
    environment.insert(QStringLiteral("LANG"), locale);
    return environment;
}

}  // namespace uitest
