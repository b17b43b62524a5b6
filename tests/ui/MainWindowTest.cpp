/*
 * Checks the main window against its design through the WindowTest fixture: texts, settings-driven
 * server label, geometry, colours, fonts, focus, border, centring, and how the exit button and
 * close box end the program. Most tests call load() first and then look up child widgets by name
 * through control<T>. Centring is also checked directly through CenteredPosition, in twips, with
 * 15 twips per pixel on the 1024 x 768 test screen.
 */
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "WindowFixture.h"
#include "db/Connection.h"
#include "startup/Globals.h"
#include "ui/LineControl.h"
#include "ui/mduWinForm.h"

namespace uitest {
namespace {

using bankdir::frmAdjustDB;

TEST_F(WindowTest, LoadSetsEveryTextFromTheCatalogue) {
    const frmAdjustDB& window = load();
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("更換全國金融機構資料表5.X"));
    EXPECT_EQ(control<QPushButton>("cmdBegin").text(), QString::fromUtf8("開始更換"));
    EXPECT_EQ(control<QPushButton>("cmdCancel").text(), QString::fromUtf8("離開"));
    EXPECT_EQ(control<QLabel>("lblFileName").text(), QString::fromUtf8("SQL SERVER名稱:"));
    EXPECT_EQ(control<QLabel>("Label1").text(), QString::fromUtf8("更換全國金融機構資料表"));
    EXPECT_EQ(control<QLabel>("Label2").text(), QString::fromUtf8("更換全國金融機構資料表"));
    EXPECT_EQ(control<QLabel>("lblMessage(0)").text(),
              QString::fromUtf8("全國金融機構資料檔更新功能會將系統中原有的資料全部覆蓋   ，"
                                "若您有在系統內的全國金融機構維護更新過資料將被覆蓋不   存在。"));
    EXPECT_TRUE(control<QLabel>("lblMessage(0)").wordWrap());
    // The second message label starts empty; only the first gets its text at load.
    EXPECT_EQ(control<QLabel>("lblMessage(1)").text(), QString());
    // The progress frame keeps its design-time texts until an update run writes them.
    EXPECT_EQ(control<QLabel>("lblDB").text(), QString::fromUtf8("@正在處理資料庫:"));
    EXPECT_EQ(control<QLabel>("lblTitle").text(), QStringLiteral("Label1"));
    EXPECT_EQ(control<QLabel>("lblProcess").text(), QStringLiteral("0%"));
}

struct SettingsCase {
    const char* folder;
    QByteArray content;
    const char* shown;
};

TEST_F(WindowTest, ServerLabelShowsTheSettingInUpperCaseWithoutBlanks) {
    // Each row gives the settings folder, the settings file contents and the expected label text.
    // Folder and key names match in any letter case, the value loses its outer blanks and is
    // upper-cased while inner blanks stay, and a key after a section header or in another folder
    // gives an empty label.
    const SettingsCase cases[] = {
        {"data", "ServerName=  sqlhost\\inst1  \r\n", "SQLHOST\\INST1"},
        {"DATA", "UserId=kos\r\nservername=Box 7\r\n", "BOX 7"},
        {"Data", "ServerName = spaced\r\n", ""},  // a blank before "=" is no match
        {"data", "[Server]\r\nServerName=after-header\r\n", ""},
        {"elsewhere", "ServerName=not-read\r\n", ""},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        ASSERT_TRUE(programFolder_.isValid());
        // Clears and recreates the program folder each round, so no earlier case's settings file
        // is still there to be read.
        QDir(programFolder_.path()).removeRecursively();
        QDir().mkpath(programFolder_.path());
        writeSettings(QString::fromLatin1(c.folder), c.content);
        const frmAdjustDB& window = load();
        EXPECT_EQ(control<QLabel>("lblSqlServer").text(), QString::fromUtf8(c.shown));
        // The label and serverName() must agree, so the shown text is the value the window keeps.
        EXPECT_EQ(window.serverName(), QString::fromUtf8(c.shown));
    }
}

TEST_F(WindowTest, ProgressFrameIsHiddenWhenTheWindowFirstShows) {
    frmAdjustDB& window = load();
    window.show();
    EXPECT_TRUE(control<QFrame>("framProccess").isHidden());
    for (const char* name : {"prgProcess", "lblDB", "lblTitle", "lblProcess"}) {
        EXPECT_FALSE(control<QWidget>(name).isVisible()) << name;
    }
    EXPECT_TRUE(control<QPushButton>("cmdBegin").isEnabled());
    EXPECT_TRUE(control<QPushButton>("cmdCancel").isEnabled());
}

struct PlacedControl {
    const char* name;
    QRect pixels;
};

TEST_F(WindowTest, ControlsStandOnTheirDesignPixels) {
    const frmAdjustDB& window = load();
    // 452 x 305 px is 6780 x 4575 twips at 15 twips per pixel, the size the centring tests use.
    EXPECT_EQ(window.size(), QSize(452, 305));
    // Equal minimum and maximum sizes keep the window at one size.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    const PlacedControl controls[] = {
        {"Frame1", {2, 192, 451, 9}},         {"framProccess", {2, 202, 449, 49}},
        {"prgProcess", {6, 34, 441, 15}},     {"lblProcess", {404, 2, 39, 15}},
        {"Picture1", {0, 0, 452, 109}},       {"lblMessage(0)", {18, 12, 340, 45}},
        {"lblMessage(1)", {18, 70, 340, 23}}, {"Image1", {366, 16, 80, 47}},
        {"cmdCancel", {356, 274, 79, 22}},    {"cmdBegin", {272, 274, 79, 22}},
    };
    for (const PlacedControl& c : controls) {
        EXPECT_EQ(control<QWidget>(c.name).geometry(), c.pixels) << c.name;
    }
    const std::pair<const char*, QLine> lines[] = {
        {"Line2", {-2, 107, 456, 107}},
        {"Line4(1)", {39, 262, 439, 262}},
        {"Line4(0)", {39, 263, 439, 263}},
        {"Line3", {128, 154, 364, 154}},
    };
    for (const auto& [name, pixels] : lines) {
        EXPECT_EQ(control<bankdir::LineControl>(name).linePixels(), pixels) << name;
    }
    // Labels sized to their captions keep their corner.
    EXPECT_EQ(control<QLabel>("lblSqlServer").pos(), QPoint(136, 138));
    EXPECT_EQ(control<QLabel>("Label1").pos(), QPoint(15, 255));
}

TEST_F(WindowTest, ColoursAndFontsFollowTheDesign) {
    load();
    const auto textColor = [this](const char* name) {
        return control<QWidget>(name).palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(textColor("lblSqlServer"), QColor(0, 0, 192));
    EXPECT_EQ(textColor("lblDB"), QColor(0, 0, 192));
    EXPECT_EQ(textColor("lblProcess"), QColor(0, 0, 255));
    EXPECT_EQ(textColor("Label2"), QColor(128, 128, 128));
    EXPECT_EQ(textColor("Label1"), QColor(255, 255, 255));
    EXPECT_EQ(control<bankdir::LineControl>("Line2").color(), QColor(64, 64, 64));
    EXPECT_EQ(control<bankdir::LineControl>("Line1").color(), QColor(224, 224, 224));
    EXPECT_EQ(window_->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(window_->font().pointSizeF(), 9.0);
    const QFont notice = control<QLabel>("lblMessage(0)").font();
    EXPECT_EQ(notice.family(), QString::fromUtf8("細明體"));
    EXPECT_EQ(QFontInfo(notice).family().left(9), QStringLiteral("AR PL UMi"));
    EXPECT_EQ(control<QWidget>("Picture1").font().pointSizeF(), 8.25);
}

TEST_F(WindowTest, StartButtonHasTheFocusAndComesFirstInTabOrder) {
    frmAdjustDB& window = load();
    EXPECT_EQ(window.focusWidget(), &control<QPushButton>("cmdBegin"));
    QWidget* next = control<QPushButton>("cmdBegin").nextInFocusChain();
    while (next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
    EXPECT_EQ(next, &control<QPushButton>("cmdCancel"));
}

TEST_F(WindowTest, WindowHasAFixedBorderWithoutMinimiseOrMaximiseBoxes) {
    frmAdjustDB& window = load();
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    window.show();
    // The fixed size from the layout test makes the window ignore this resize.
    window.resize(700, 500);
    EXPECT_EQ(window.size(), QSize(452, 305));
}

TEST(CenterForm, KeepsTheHalfTwipOfAnOddDifference) {
    // The screen is 15360 x 11070 twips at 15 per pixel. Height: (11070 - 4575) / 2 = 3247.5, and
    // the half twip is kept rather than truncated. Width: (15360 - 6780) / 2 = 4290.
    const QPointF corner =
        bankdir::CenteredPosition({15360, 11070, 15}, QSizeF(6780, 4575));  // 11070 - 4575 = 6495
    EXPECT_EQ(corner.y(), 3247.5);
    EXPECT_EQ(corner.x(), 4290.0);
}

TEST_F(WindowTest, LoadCentresTheWindowOnTheScreen) {
    const frmAdjustDB& window = load();
    // (15360 - 6780) / 2 = 4290 twips = 286 px; (11520 - 4575) / 2 = 3472.5 twips = 231.5 px.
    EXPECT_EQ(window.pos(), QPoint(286, 232));
}

TEST_F(WindowTest, FirstShowCentresTheWholeFrame) {
    frmAdjustDB& window = load();
    window.show();
    QApplication::processEvents();
    // Checks the frame, not the client area: centring takes in the title bar and borders the
    // platform adds.
    const QRect frame = window.frameGeometry();
    ASSERT_GT(frame.height(), window.height()) << "the platform gives the window a frame";
    // Half of what the 1024 x 768 screen leaves free around the frame, on the nearest pixel.
    EXPECT_EQ(frame.topLeft(), QPoint(static_cast<int>(std::lround((1024 - frame.width()) / 2.0)),
                                      static_cast<int>(std::lround((768 - frame.height()) / 2.0))));

    // Where the user moves it afterwards, it stays.
    window.move(10, 20);
    // Lets the move take effect before reading the frame, so a second centring would show up here.
    QApplication::processEvents();
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(10, 20));
}

TEST_F(WindowTest, ExitButtonReleasesTheFourConnectionsThenEndsTheProgram) {
    std::vector<std::string> released;
    // Each connection's deleter records its name, so the vector shows the order in which the
    // globals let go of them.
    const auto tracked = [&released](const char* name) {
        return db::ConnectionPtr(new db::Connection, [&released, name](db::Connection* c) {
            released.emplace_back(name);
            delete c;
        });
    };
    bankdir::CompanyConnection = tracked("Company");
    bankdir::KeyConnection = tracked("Key");
    bankdir::ServerConnection = tracked("Server");
    bankdir::SourceConnection = tracked("Source");
    std::vector<std::string> releasedWhenEnding;
    int endsSeen = 0;
    // The window is built directly so the end-of-program callback can be replaced. That callback
    // copies the release list at the moment it runs, which shows which connections were released
    // before the program ended.
    window_ = std::make_unique<frmAdjustDB>(
        frmAdjustDB::Environment{programFolder_.path(), Screen(1024, 768),
                                 [&] {
                                     releasedWhenEnding = released;
                                     ++endsSeen;
                                 },
                                 [] { return false; }});

    control<QPushButton>("cmdCancel").click();

    EXPECT_EQ(endsSeen, 1);
    // All four are released before the end is requested, in the order Source, Server, Key,
    // Company.
    EXPECT_EQ(releasedWhenEnding, (std::vector<std::string>{"Source", "Server", "Key", "Company"}));
    EXPECT_FALSE(bankdir::SourceConnection || bankdir::ServerConnection || bankdir::KeyConnection ||
                 bankdir::CompanyConnection);
}

TEST_F(WindowTest, CloseBoxEndsTheProgram) {
    frmAdjustDB& window = load();
    window.show();
    ASSERT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    // The close is queued, so it runs only once exec() below has started the event loop.
    QTimer::singleShot(0, &window, &QWidget::close);
    // Only a guard against a hang: the event loop should end at the close.
    QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
    // Closing the last window ends the loop with code 0, while the guard timer would end it with
    // 99.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(programEnds_, 0);  // the exit button's path is not taken
}

}  // namespace
}  // namespace uitest
