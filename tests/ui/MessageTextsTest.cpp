/*
 * Checks the message catalogue read through LoadResString. Every id from 101 to 122 gives the same
 * non-empty text for the Taiwan and China language ids, for 1033 and with no language given. A few
 * texts are compared exactly, down to their blank runs and full stops. Unknown ids throw db::Error
 * number 326 with the id in its description.
 */
#include <gtest/gtest.h>

#include <QString>

#include "db/Error.h"
#include "startup/MessageTexts.h"

namespace {

using bankdir::LoadResString;

TEST(MessageTexts, EveryIdReadsTheSameInBothLanguageBlocksAndAsFallback) {
    for (int id = 101; id <= 122; ++id) {
        const QString taiwan = LoadResString(id, bankdir::kLanguageTaiwan);
        EXPECT_FALSE(taiwan.isEmpty()) << id;
        EXPECT_EQ(LoadResString(id, bankdir::kLanguageChina), taiwan) << id;
        // 1033 has no block of its own here, so it must give the same text as Taiwan.
        EXPECT_EQ(LoadResString(id, 1033), taiwan) << id;  // English falls back
        EXPECT_EQ(LoadResString(id), taiwan) << id;
    }
}

TEST(MessageTexts, ProgressTitleEndsWithElevenFullStops) {
    const QString title = LoadResString(101);
    EXPECT_EQ(title, QString::fromUtf8("資料庫正在整理中..........."));
    EXPECT_EQ(title.count(u'.'), 11);
    EXPECT_TRUE(title.endsWith(QStringLiteral("...........")));
}

TEST(MessageTexts, NoticeKeepsItsBlankRunsAndFullWidthSigns) {
    const QString notice = LoadResString(122);
    // Exactly two runs of three blanks and no run of four, so the blanks are neither collapsed nor
    // padded.
    EXPECT_EQ(notice.count(QStringLiteral("   ")), 2);
    EXPECT_FALSE(notice.contains(QStringLiteral("    ")));
    EXPECT_TRUE(notice.contains(QString::fromUtf8("覆蓋   ，若")));
    EXPECT_TRUE(notice.contains(QString::fromUtf8("不   存在。")));
    // 63 characters in all, counted in UTF-16 units as QString::size does.
    EXPECT_EQ(notice.size(), 63);
}

TEST(MessageTexts, TextsTheProgramShowsAreStoredExactly) {
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {102,
         "請注意:此程式將更換所有公司的全國金融機構資料,更新程式會將原有的資料全部刪除,"
         "請確定是否繼續?"},
        {103, "全國金融機構資料更新完畢!!!"},
        {104, "系統訊息"},
        {107, "更換全國金融機構資料表"},
        {108, "開始更換"},
        {109, "SQL SERVER名稱:"},
        {111, "離開"},
        {118, "正在處理資料庫:"},
        {119, "沒有公司可以選擇,請檢查RAVEDADAV50中資料表PCOMPANY的內容是否正確!!!"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadResString(c.id), QString::fromUtf8(c.text)) << c.id;
}

TEST(MessageTexts, UnknownIdIsAnError) {
    // The ids just below and above the range 101..122, zero, a negative id and 65535 are all
    // unknown.
    for (const int id : {0, 100, 123, -101, 65535}) {
        try {
            (void)LoadResString(id);
            ADD_FAILURE() << "id " << id << " was found";
        } catch (const db::Error& error) {
            EXPECT_EQ(error.number(), 326) << id;
            EXPECT_TRUE(error.description().contains(QString::number(id)));
        }
    }
}

}  // namespace
