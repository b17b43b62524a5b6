/*
 * Drives the progress frame of a loaded main window through Processing, ShowProgress,
 * EnableButtons and the bar setters. Processing with a maximum above zero shows the frame, sets
 * the title and empties the bar, and Processing with zero does nothing. ShowProgress moves the
 * bar, writes the rounded percentage and may replace the title. Invalid maximums and values throw
 * db::Error and leave the bar as it was.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "WindowFixture.h"
#include "db/Error.h"

namespace uitest {
namespace {

using bankdir::frmAdjustDB;

class ProgressTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        load();
    }
    // The helpers read the labels and frame of the window that SetUp loaded.
    QString percentage() { return control<QLabel>("lblProcess").text(); }
    QString title() { return control<QLabel>("lblTitle").text(); }
    bool frameHidden() { return control<QFrame>("framProccess").isHidden(); }
};

struct StepCase {
    float maximum;
    std::int32_t value;
    float barValue;
    const char* shown;
};

TEST_F(ProgressTest, StepLimitsTheValueAndShowsTheRoundedPercentage) {
    // Percentages round half to even: 1/8 = 12.5 gives "12%", 3/8 = 37.5 gives "38%", 5/8 = 62.5
    // gives "62%". For 100/4999 = 2.0004, the result is "2%". Values above the maximum are cut to
    // it: 150 of 100 gives 100.
    const StepCase cases[] = {
        {100, 50, 50, "50%"}, {100, 150, 100, "100%"}, {100, 100, 100, "100%"},
        {100, 0, 0, "0%"},    {8, 1, 1, "12%"},        {8, 3, 3, "38%"},
        {8, 5, 5, "62%"},     {8, 7, 7, "88%"},        {3, 1, 1, "33%"},
        {3, 2, 2, "67%"},     {5000, 100, 100, "2%"},  {4999, 100, 100, "2%"},
        {2.5F, 3, 2, "80%"},  // the maximum rounds half to even before it limits the value
        {1, 7, 1, "100%"},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maximum << " / " << c.value);
        window_->setBarMaximum(c.maximum);
        window_->ShowProgress(c.value, QString());
        EXPECT_EQ(window_->barValue(), c.barValue);
        EXPECT_EQ(window_->barMaximum(), c.maximum);
        EXPECT_EQ(percentage(), QString::fromLatin1(c.shown));
    }
}

TEST_F(ProgressTest, RejectedMaximumOrValueIsAnErrorToTheCaller) {
    // Negative maximums throw from Processing, and a zero maximum throws from setBarMaximum.
    for (const std::int32_t maximum : {-1, -100}) {
        EXPECT_THROW(window_->Processing(maximum, QString()), db::Error) << maximum;
    }
    EXPECT_THROW(window_->setBarMaximum(0), db::Error);
    window_->Processing(100, QString());
    try {
        window_->ShowProgress(-5, QString());
        FAIL() << "a value below 0 was taken";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.number(), 380);
    }
    // 100.5 is above the maximum of 100. The throw leaves the bar at the 0 that Processing set.
    EXPECT_THROW(window_->setBarValue(100.5F), db::Error);
    EXPECT_EQ(window_->barValue(), 0.0F);
}

TEST_F(ProgressTest, ProcessingWithZeroChangesNothing) {
    window_->setTitleCaption(QStringLiteral("kept"));
    window_->Processing(0, QStringLiteral("new title"));
    EXPECT_TRUE(frameHidden());
    EXPECT_EQ(title(), QStringLiteral("kept"));
    // 100 is the bar maximum the window has after load().
    EXPECT_EQ(window_->barMaximum(), 100.0F);
}

TEST_F(ProgressTest, ProcessingShowsTheFrameTitleAndAnEmptyBar) {
    window_->ShowProgress(100, QString());
    // A title made only of spaces counts as blank, so the catalogue's default title (id 101) is
    // shown.
    window_->Processing(40, QStringLiteral("   "));
    EXPECT_FALSE(frameHidden());
    EXPECT_EQ(title(), QString::fromUtf8("資料庫正在整理中..........."));
    EXPECT_EQ(window_->barMaximum(), 40.0F);
    EXPECT_EQ(window_->barValue(), 0.0F);
    // Processing empties the bar but does not rewrite the percentage label.
    EXPECT_EQ(percentage(), QStringLiteral("100%"));            // left from the last step
    EXPECT_TRUE(control<QPushButton>("cmdBegin").isEnabled());  // busy only through EnableButtons

    window_->Processing(100, QStringLiteral(" x "));
    EXPECT_EQ(title(), QStringLiteral(" x "));
    // Only spaces count as blanks: a tab or a spaced-out " x " is shown as given.
    window_->Processing(100, QStringLiteral("\t"));  // only spaces count as blanks
    EXPECT_EQ(title(), QStringLiteral("\t"));
}

TEST_F(ProgressTest, StepWithABlankTitleKeepsTheTitleWrittenDirectly) {
    window_->Processing(100, QString());
    window_->setTitleCaption(QStringLiteral("17"));
    // A blank step title leaves the label as it is, even with text written through
    // setTitleCaption.
    window_->ShowProgress(50, QStringLiteral("  "));
    EXPECT_EQ(title(), QStringLiteral("17"));
    window_->ShowProgress(60, QStringLiteral("copying"));
    EXPECT_EQ(title(), QStringLiteral("copying"));
}

TEST_F(ProgressTest, EnableButtonsSwitchesBetweenBusyAndIdle) {
    window_->EnableButtons(false);
    // The busy state shows the frame and disables both buttons, and true reverses both.
    EXPECT_FALSE(frameHidden());
    EXPECT_FALSE(control<QPushButton>("cmdBegin").isEnabled());
    EXPECT_FALSE(control<QPushButton>("cmdCancel").isEnabled());
    window_->EnableButtons(true);
    EXPECT_TRUE(frameHidden());
    EXPECT_TRUE(control<QPushButton>("cmdBegin").isEnabled());
    EXPECT_TRUE(control<QPushButton>("cmdCancel").isEnabled());
}

// Counts the events it receives.
class EventCounter : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) ++received;
        return QObject::event(event);
    }
    int received = 0;
};

TEST_F(ProgressTest, StepYieldsToTheEventLoopOnlyWhenInputIsWaiting) {
    EventCounter counter;
    // The User event is posted before the steps. Whether it has arrived shows whether a step ran
    // the event loop.
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));

    inputWaiting_ = false;
    // With no input waiting, the step does not dispatch the queued event.
    window_->ShowProgress(10, QString());
    EXPECT_EQ(counter.received, 0);

    inputWaiting_ = true;
    window_->ShowProgress(20, QString());
    // Once input is reported as waiting, the next step delivers the pending event.
    EXPECT_EQ(counter.received, 1);
}

}  // namespace
}  // namespace uitest
