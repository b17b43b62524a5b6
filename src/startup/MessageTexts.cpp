/*
 * Looks up the program's fixed texts by numeric id in a compiled-in table for each language block.
 * The system locale picks the block, an unknown block id falls back to the first block, and an id
 * that the chosen block lacks throws db::Error.
 */
#include "startup/MessageTexts.h"

#include <QLocale>
#include <span>

#include "db/Error.h"

namespace bankdir {

namespace {

struct TextEntry {
    int id;
    const char16_t* text;
};

// Runs of blanks inside a text are part of it: they pad the notice for its word-wrapping label.
constexpr TextEntry kTraditionalChineseTexts[] = {
    {101, u"資料庫正在整理中..........."},
    {102,
     u"請注意:此程式將更換所有公司的全國金融機構資料,更新程式會將原有的資料全部刪除,"
     u"請確定是否繼續?"},
    {103, u"全國金融機構資料更新完畢!!!"},
    {104, u"系統訊息"},
    {105, u"要整理的資料庫不存在!"},
    {106, u"整理資料庫失敗!"},
    {107, u"更換全國金融機構資料表"},
    {108, u"開始更換"},
    {109, u"SQL SERVER名稱:"},
    {110, u"瀏覽檔案夾"},
    {111, u"離開"},
    {112, u"請先退出與此有關的系統,然後再做整理資料庫!"},
    {113, u"您現在所整理的公司資料庫是:"},
    {114, u"資料索引重建"},
    {115, u"更新程式會將原有資料庫的地址Table(Adress1...Adress4)的資料全部刪除,您確定更換嗎?"},
    {116, u"執行"},
    {117, u"檢查有錯誤,請發資料庫進一步檢查"},
    {118, u"正在處理資料庫:"},
    {119, u"沒有公司可以選擇,請檢查RAVEDADAV50中資料表PCOMPANY的內容是否正確!!!"},
    {120, u"4.0資料庫"},
    {121, u"5.X資料庫"},
    {122,
     u"全國金融機構資料檔更新功能會將系統中原有的資料全部覆蓋   "
     u"，若您有在系統內的全國金融機構維護更新過資料將被覆蓋不   存在。"},
};

// Pairs a language id with a view of its entries; both blocks view the same array, so the texts
// are not duplicated.
struct LanguageBlock {
    int languageId;
    std::span<const TextEntry> texts;
};

// Both blocks carry the same texts; the first one is the fallback for every other language.
constexpr LanguageBlock kLanguageBlocks[] = {
    {kLanguageTaiwan, kTraditionalChineseTexts},
    {kLanguageChina, kTraditionalChineseTexts},
};

// A linear search over the blocks, so a repeated language id would resolve to its first block.
std::span<const TextEntry> blockFor(int languageId) {
    for (const LanguageBlock& block : kLanguageBlocks) {
        if (block.languageId == languageId) return block.texts;
    }
    return kLanguageBlocks[0].texts;
}

// Only language and territory together decide: Chinese in China gives the China block, while
// Chinese in any other territory and every other language give the Taiwan block.
int userLanguageId() {
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::Chinese && locale.territory() == QLocale::China) {
        return kLanguageChina;
    }
    return kLanguageTaiwan;
}

}  // namespace

QString LoadResString(int id) {
    return LoadResString(id, userLanguageId());
}

QString LoadResString(int id, int languageId) {
    // A linear scan in which the first entry with the id wins; each hit builds a new QString from
    // the stored UTF-16 text.
    for (const TextEntry& entry : blockFor(languageId)) {
        if (entry.id == id) return QString::fromUtf16(entry.text);
    }
    constexpr int kResourceNotFound = 326;
    throw db::Error(kResourceNotFound,
                    QStringLiteral("Resource with identifier '%1' not found").arg(id));
}

}  // namespace bankdir
