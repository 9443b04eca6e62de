#include "ContentFixtures.h"
#include "SearchStandIns.h"
#include "TestSupport.h"

#include "engine/CriteriaKeys.h"
#include "engine/QBZTSearchController.h"
#include "engine/SearchKeys.h"
#include "foundation/QBZTErrorDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

using namespace ferrow;
using namespace ferrow::test::content;
namespace ck = ferrow::criteria;

namespace {

// Answers every question with one button and remembers the questions.
class AnsweringPresenter : public QBZTAlertPresenter {
public:
    int answer = kAlertDefaultReturn;
    QList<QBAlertRequest> asked;
    int present(const QBAlertRequest& request, QBZTErrorDelegate&) override
    {
        asked.append(request);
        return answer;
    }
};

QVariantMap sameSizeAndContent(bool content = true)
{
    QVariantMap d;
    d[ck::kIsSize] = true;
    d[ck::kSizeStruct] = QVariantMap{{ck::kIsSame, true}, {ck::kIsSameData, true}};
    if (content) {
        d[ck::kIsContent] = true;
        d[ck::kContentStruct] = QVariantMap{{ck::kIsData, true}};
    }
    return d;
}

QVariantMap folderContent()
{
    QVariantMap d;
    d[ck::kIsFolder] = true;
    d[ck::kFolderStruct] = QVariantMap{{ck::kCompareContent, true}};
    return d;
}

class ContentComparison : public ::testing::Test {
protected:
    void TearDown() override { QBZTErrorDelegate::sharedControl().setPresenter(nullptr); }

    // A controller whose criteria are read from dict; its search thread does
    // nothing.
    std::unique_ptr<QBZTSearchController> controllerFor(QVariantMap dict, const QVariantList& locations = {})
    {
        auto c = QBZTSearchController::initWithObject(&window, &progress);
        c->setSearchRunner([](QBZTSearchController&) {});
        dict[searchkeys::kListToScan] = locations;
        EXPECT_TRUE(c->prepareToSearchWithDict(dict));
        c->waitForSearchThread();
        return c;
    }

    std::unique_ptr<TreeToCheck> fileNode(const QString& path)
    {
        auto n = QBZTSearchController::newTreeToCheck();
        n->item.ref = FileRef::fromPath(path);
        n->item.setOriginalName(QFileInfo(path).fileName());
        n->item.dataSize = quint64(QFileInfo(path).size());
        return n;
    }

    // A folder as the walk measures it for a folder-content search.
    std::unique_ptr<TreeToCheck> folderNode(const QString& path)
    {
        auto n = fileNode(path);
        n->item.isFolder = true;
        n->item.dataSize = 0;
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            n->item.setItemCount(n->item.itemCount() + 1);
            if (it.fileInfo().isFile())
                n->item.dataSize += quint64(it.fileInfo().size());
        }
        return n;
    }

    QObject window;
    ferrow::test::records::ProgressStandIn progress;
    test::TempTree tree;
    AnsweringPresenter presenter;
};

// Inserts as the gathering phase of a folder-content search does: answer 1
// to the left, every other answer to the right, no grouping.
void insertSorted(QBZTSearchController& c, std::unique_ptr<TreeToCheck> node, std::unique_ptr<TreeToCheck>& root)
{
    std::unique_ptr<TreeToCheck>* at = &root;
    while (*at) {
        const qint16 r = c.compareForSameSize(at->get(), node.get());
        at = r == 1 ? &(*at)->left : &(*at)->right;
    }
    *at = std::move(node);
}

} // namespace

TEST_F(ContentComparison, SizesDecideFirstAndEqualFilesKeepOnlyTheTreeNodesCache)
{
    auto c = controllerFor(sameSizeAndContent());
    const QByteArray bytes(10000, 'x');
    auto a = fileNode(tree.file("a", bytes));
    auto b = fileNode(tree.file("b", bytes));
    auto shorter = fileNode(tree.file("s", bytes.left(9999)));
    QByteArray changed = bytes;
    changed[9000] = 'y';
    auto d = fileNode(tree.file("d", changed));

    // Different sizes: the size order, nothing read.
    EXPECT_EQ(c->compareForSameSize(a.get(), shorter.get()), -1);
    EXPECT_EQ(c->compareForSameSize(shorter.get(), a.get()), 1);
    EXPECT_FALSE(a->crcCache);
    EXPECT_FALSE(shorter->crcCache);

    EXPECT_EQ(c->compareForSameSize(a.get(), b.get()), 0);
    EXPECT_TRUE(a->crcCache);
    EXPECT_FALSE(b->crcCache);

    const qint16 r = c->compareForSameSize(a.get(), d.get());
    EXPECT_TRUE(r == 1 || r == -1);
    EXPECT_TRUE(d->crcCache);

    // Two empty data forks are the same.
    auto e1 = fileNode(tree.file("e1"));
    auto e2 = fileNode(tree.file("e2"));
    EXPECT_EQ(c->compareForSameSize(e1.get(), e2.get()), 0);
}

TEST_F(ContentComparison, ANodeGoneFromItsTreeStandsForItsGroupButAloneGroupsNothing)
{
    auto c = controllerFor(sameSizeAndContent());
    const QByteArray bytes = QByteArray(3 * 4096 + 5, 'x');
    const QString gone = tree.file("gone", bytes);
    auto node = fileNode(gone);
    auto first = fileNode(tree.file("first", bytes));
    EXPECT_EQ(c->compareForSameSize(node.get(), first.get()), 0);
    ASSERT_TRUE(QFile::remove(gone));

    // Alone, its sums agree with a new item but make no group with it.
    auto alone = fileNode(tree.file("alone", bytes));
    EXPECT_EQ(c->compareForSameSize(node.get(), alone.get()), -1);
    EXPECT_TRUE(node->withdrawn);
    // In a group, it stands for members that have that content.
    node->inGroup = true;
    auto member = fileNode(tree.file("member", bytes));
    EXPECT_EQ(c->compareForSameSize(node.get(), member.get()), 0);
    // A new item that differs is ordered by the sums, never dropped.
    QByteArray other = bytes;
    other[4096 + 1] = 'y';
    auto different = fileNode(tree.file("different", other));
    EXPECT_NE(c->compareForSameSize(node.get(), different.get()), 0);
    EXPECT_NE(c->compareForSameSize(node.get(), different.get()), -2);
}

TEST_F(ContentComparison, WithoutContentEqualSizesAreTheSameUnread)
{
    auto c = controllerFor(sameSizeAndContent(false));
    auto a = fileNode(tree.file("a", "12345"));
    auto b = fileNode(tree.file("b", "abcde"));
    EXPECT_EQ(c->compareForSameSize(a.get(), b.get()), 0);
    EXPECT_FALSE(a->crcCache);
    // Totals when data and resource sizes are both chosen.
    auto c2 = controllerFor(QVariantMap{
        {ck::kIsSize, true},
        {ck::kSizeStruct, QVariantMap{{ck::kIsSame, true}, {ck::kIsSameData, true}, {ck::kIsSameResource, true}}}});
    b->item.setRsrcSize(3);
    EXPECT_EQ(c2->compareForSameSize(a.get(), b.get()), 1);
}

TEST_F(ContentComparison, DataForksOfOtherLengthsCannotBeComparedWhateverTheirTotals)
{
    // Data and resource sizes together, data content: 100 + 50 is 150 + 0,
    // yet two data forks of different lengths cannot be compared, whether
    // their sums are at hand (one block each, or complete caches) or not.
    auto c = controllerFor(QVariantMap{
        {ck::kIsSize, true},
        {ck::kSizeStruct, QVariantMap{{ck::kIsSame, true}, {ck::kIsSameData, true}, {ck::kIsSameResource, true}}},
        {ck::kIsContent, true},
        {ck::kContentStruct, QVariantMap{{ck::kIsData, true}}}});
    struct Case {
        const char* what;
        int dataA, rsrcA, dataB, rsrcB;
        bool sumsAtHand;
        std::vector<qint16> answers;
    };
    const std::vector<Case> cases{
        {"one block each, sums at hand", 100, 50, 150, 0, true, {-2}},
        {"one block each, read", 100, 50, 150, 0, false, {-2}},
        {"two blocks each, complete caches", 5000, 3000, 8000, 0, true, {-2}},
        {"one data size, sums at hand", 150, 0, 150, 0, true, {-1, 1}},
        {"one data size, read", 150, 0, 150, 0, false, {-1, 1}},
    };
    for (const Case& k : cases) {
        auto a = fileNode(tree.file(QStringLiteral("a %1").arg(k.what), QByteArray(k.dataA, 'x')));
        auto b = fileNode(tree.file(QStringLiteral("b %1").arg(k.what), QByteArray(k.dataB, 'y')));
        a->item.setRsrcSize(quint64(k.rsrcA));
        b->item.setRsrcSize(quint64(k.rsrcB));
        if (k.sumsAtHand) {
            // Each met its own copy first: its sums are cached to the end.
            for (TreeToCheck* n : {a.get(), b.get()}) {
                auto copy = fileNode(n->item.ref.path());
                copy->item.setRsrcSize(n->item.rsrcSize());
                ASSERT_EQ(c->compareForSameSize(n, copy.get()), 0) << k.what;
                ASSERT_TRUE(n->crcCache) << k.what;
            }
        }
        const qint16 r = c->compareForSameSize(a.get(), b.get());
        EXPECT_NE(std::find(k.answers.begin(), k.answers.end(), r), k.answers.end()) << k.what << ": " << r;
    }
}

TEST_F(ContentComparison, MailMessagesCompareByMessageSize)
{
    auto c = controllerFor(sameSizeAndContent());
    const QByteArray message = "Subject: x\n\nbody of the message\n";
    const QByteArray head = QByteArray::number(message.size()) + "\n";
    auto a = fileNode(tree.file("a.emlx", head + message + "<plist>1</plist>"));
    auto b = fileNode(tree.file("b.emlx", head + message + "<plist>a longer one</plist>"));
    for (TreeToCheck* n : {a.get(), b.get()}) {
        n->item.isMail = true;
        n->item.setAppSuppInfo(std::make_unique<AppSuppInfo>());
        n->item.appSuppInfo()->mailSize = quint32(message.size());
        n->item.appSuppInfo()->mailCharCount = quint16(QByteArray::number(message.size()).size());
    }
    ASSERT_NE(a->item.dataSize, b->item.dataSize);
    EXPECT_EQ(c->compareForSameSize(a.get(), b.get()), 0);
    b->item.appSuppInfo()->mailSize += 1;
    EXPECT_EQ(c->compareForSameSize(a.get(), b.get()), 1);
}

TEST_F(ContentComparison, PackagesCompareTheirWholeContents)
{
    auto c = controllerFor(sameSizeAndContent());
    tree.file("one.app/Contents/Info.plist", "<plist/>");
    tree.file("one.app/Contents/MacOS/tool", "binary");
    tree.file("two.app/Contents/Info.plist", "<plist/>");
    tree.file("two.app/Contents/MacOS/tool", "binary");
    tree.file("three.app/Contents/Info.plist", "<plist/>");
    tree.file("three.app/Contents/MacOS/tool", "BINARY");
    auto one = folderNode(tree.at("one.app"));
    auto two = folderNode(tree.at("two.app"));
    auto three = folderNode(tree.at("three.app"));
    for (TreeToCheck* n : {one.get(), two.get(), three.get()})
        n->item.isPackage = true;
    EXPECT_EQ(c->compareForSameSize(one.get(), two.get()), 0);
    EXPECT_EQ(c->compareForSameSize(one.get(), three.get()), 1);
}

TEST_F(ContentComparison, TheWalkComputesThreeDigestsInEveryFour)
{
    QBZTErrorDelegate::sharedControl().setPresenter(&presenter);
    presenter.answer = kAlertAlternateReturn; // "Slowest"
    QVariantMap dict = sameSizeAndContent();
    dict[ck::kIsExtension] = true;
    dict[ck::kExtensionStruct] = QVariantMap{{ck::kWhichItem, 1}, {ck::kString, QStringLiteral("\"tif\"")}};
    auto c = controllerFor(dict);
    ASSERT_TRUE(c->criteria()->isImageContent());
    c->imageContentStep = 3;
    const QByteArray picture = tiffOf(samplePicture(12, 9));
    for (int i = 0; i < 8; ++i)
        c->performTestOneForItem(std::move(fileNode(tree.file(QStringLiteral("p%1.tif").arg(i), picture))->item));
    // The queue holds the newest first: of every four in walk order, the
    // first three bring their digest and the fourth is left to the comparison.
    std::vector<bool> withDigest;
    for (const SearchItemInfo& item : c->itemInfoCStyleForImages)
        withDigest.insert(withDigest.begin(), bool(item.imageDigest()));
    EXPECT_EQ(withDigest, (std::vector<bool>{true, true, true, false, true, true, true, false}));
}

TEST_F(ContentComparison, SlowestAnswerComparesPicturesByPixels)
{
    QBZTErrorDelegate::sharedControl().setPresenter(&presenter);
    presenter.answer = kAlertAlternateReturn; // "Slowest"
    QVariantMap dict = sameSizeAndContent();
    dict[ck::kIsExtension] = true;
    dict[ck::kExtensionStruct] = QVariantMap{{ck::kWhichItem, 1}, {ck::kString, QStringLiteral("\"tif\",\"tiff\"")}};
    auto c = controllerFor(dict);
    ASSERT_EQ(presenter.asked.size(), 1);
    EXPECT_EQ(presenter.asked.first().buttons.size(), 2);
    ASSERT_TRUE(c->criteria()->isImageContent());
    EXPECT_EQ(c->imageContentStep, 0);
    EXPECT_TRUE(c->searchForJustImagesSupportedByContent());

    // The same picture, plain and PackBits, of different file sizes.
    const QImage picture = samplePicture(40, 30);
    auto plain = fileNode(tree.file("plain.tif", tiffOf(picture)));
    auto packed = fileNode(tree.file("packed.tiff", tiffOf(picture, true, true)));
    ASSERT_NE(plain->item.dataSize, packed->item.dataSize);
    auto bogus = fileNode(tree.file("bogus.tif", "no picture in here"));
    for (TreeToCheck* n : {plain.get(), packed.get(), bogus.get()}) {
        c->isImageContent(&n->item);
        EXPECT_TRUE(n->item.isImageContent) << n->item.ref.path().toStdString();
    }
    // A digest of the walk moves into the node's cache; a picture without
    // one has it computed by the comparison.
    EXPECT_TRUE(c->digestImageInWalk(&plain->item));
    EXPECT_TRUE(plain->item.imageDigest());
    EXPECT_FALSE(packed->item.imageDigest());
    EXPECT_EQ(c->compareForSameSize(plain.get(), packed.get()), 0);
    EXPECT_TRUE(plain->crcCache);
    EXPECT_FALSE(packed->crcCache);
    EXPECT_FALSE(plain->item.imageDigest());

    // Not a picture: -2, and it is no longer taken for one.
    EXPECT_EQ(c->compareForSameSize(plain.get(), bogus.get()), -2);
    EXPECT_FALSE(bogus->item.isImageContent);
    // A picture against a file: the file met as a new item cannot be
    // compared; met in the tree, it turns no picture away.
    EXPECT_EQ(c->compareForSameSize(plain.get(), bogus.get()), -2);
    EXPECT_EQ(c->compareForSameSize(bogus.get(), plain.get()), -1);
    // A node of the tree whose picture cannot be decoded loses its flag and
    // leaves the comparisons: every later picture that meets it goes on
    // past it, the same way, and is never dropped.
    auto broken = fileNode(tree.file("broken.tif", "II*\0 and nothing else"));
    broken->item.isImageContent = true;
    EXPECT_EQ(c->compareForSameSize(broken.get(), packed.get()), -1);
    EXPECT_FALSE(broken->item.isImageContent);
    EXPECT_TRUE(broken->withdrawn);
    EXPECT_EQ(c->compareForSameSize(broken.get(), packed.get()), -1);
    // The walk: a picture it cannot decode becomes an ordinary file.
    auto undecodable = fileNode(tree.file("undecodable.tif", "not a picture"));
    c->isImageContent(&undecodable->item);
    ASSERT_TRUE(undecodable->item.isImageContent);
    EXPECT_FALSE(c->digestImageInWalk(&undecodable->item));
    EXPECT_FALSE(undecodable->item.isImageContent);

    // Sizes bound the mode: empty and over 20 MiB are files.
    auto empty = fileNode(tree.file("empty.tif"));
    c->isImageContent(&empty->item);
    EXPECT_FALSE(empty->item.isImageContent);
    plain->item.dataSize = 20971520;
    c->isImageContent(&plain->item);
    EXPECT_TRUE(plain->item.isImageContent);
    plain->item.dataSize = 20971521;
    c->isImageContent(&plain->item);
    EXPECT_FALSE(plain->item.isImageContent);
}

TEST_F(ContentComparison, FastestAnswerOrNoPicturesLeaveTheModeOff)
{
    QBZTErrorDelegate::sharedControl().setPresenter(&presenter);
    presenter.answer = kAlertDefaultReturn; // "Fastest"
    QVariantMap dict = sameSizeAndContent();
    dict[ck::kIsExtension] = true;
    dict[ck::kExtensionStruct] = QVariantMap{{ck::kWhichItem, 1}, {ck::kString, QStringLiteral("\"jpg\"")}};
    auto c = controllerFor(dict);
    EXPECT_EQ(presenter.asked.size(), 1);
    EXPECT_FALSE(c->criteria()->isImageContent());

    // No picture kind named and no photo library: no question.
    presenter.asked.clear();
    auto plain = controllerFor(sameSizeAndContent());
    EXPECT_TRUE(presenter.asked.isEmpty());
    // A photo library in the list asks.
    const QVariantList withLibrary{QVariantMap{{searchkeys::kIsAppSupport, true}, {searchkeys::kIsiPhoto, true}}};
    auto library = controllerFor(sameSizeAndContent(), withLibrary);
    EXPECT_EQ(presenter.asked.size(), 1);
}

TEST(ContentComparisonLists, AppSupportEntriesAndImageKinds)
{
    using C = QBZTSearchController;
    EXPECT_FALSE(C::checkForAppSupportItem({}));
    EXPECT_FALSE(C::checkForAppSupportItem({QVariantMap{{searchkeys::kPath, "/x"}}}));
    // The first library entry decides.
    EXPECT_FALSE(C::checkForAppSupportItem({QVariantMap{{searchkeys::kIsAppSupport, true}},
                                            QVariantMap{{searchkeys::kIsAppSupport, true}, {searchkeys::kIsAperture, true}}}));
    EXPECT_TRUE(C::checkForAppSupportItem({QVariantMap{{searchkeys::kPath, "/x"}},
                                           QVariantMap{{searchkeys::kIsAppSupport, true}, {searchkeys::kIsAperture, true}}}));
}

TEST_F(ContentComparison, ImageKindsAreMatchedWithCase)
{
    auto c = controllerFor(sameSizeAndContent());
    EXPECT_TRUE(c->isImageForContentCheck(0, QStringLiteral("jpg")));
    EXPECT_TRUE(c->isImageForContentCheck(0, QStringLiteral("JPG")));
    EXPECT_FALSE(c->isImageForContentCheck(0, QStringLiteral("Jpg")));
    EXPECT_FALSE(c->isImageForContentCheck(0, QString()));
    EXPECT_TRUE(c->isImageForContentCheck(0x54494646u /* TIFF */, QString()));
    EXPECT_FALSE(c->isImageForContentCheck(0, QStringLiteral("png")));
}

TEST_F(ContentComparison, TwoCopiesOfAFolderTreeFormOneGroup)
{
    auto c = controllerFor(folderContent());
    for (const char* top : {"copy1", "copy2"}) {
        const QString t = QString::fromLatin1(top);
        tree.file(t + "/a.txt", "alpha alpha");
        tree.file(t + "/B.txt", "bravo");
        tree.file(t + "/sub/c.bin", QByteArray(9000, 'c'));
        tree.file(t + "/sub/deeper/d.bin", QByteArray(5000, 'd'));
    }
    tree.file("other/a.txt", "alpha alphA");
    tree.file("other/B.txt", "bravo");
    tree.file("other/sub/c.bin", QByteArray(9000, 'c'));
    tree.file("other/sub/deeper/d.bin", QByteArray(5000, 'd'));
    tree.folder("empty1");
    tree.folder("empty2");

    std::unique_ptr<TreeToCheck> root;
    for (const char* rel : {"copy1/sub", "other", "copy1", "empty1", "copy2/sub/deeper", "copy2", "copy2/sub",
                            "other/sub", "copy1/sub/deeper", "empty2", "other/sub/deeper"})
        insertSorted(*c, folderNode(tree.at(QString::fromLatin1(rel))), root);
    c->checkTree = std::move(root);
    c->foldersAlreadyGathered = true;
    c->runFolderContentPhase();
    EXPECT_FALSE(c->checkTree);
    c->freeFolderContentArray();
    c->freeContaindeFolderMemory();

    ASSERT_TRUE(c->cStyleArray);
    QStringList found;
    quint32 group = 0;
    for (const auto& n : *c->cStyleArray) {
        found << QFileInfo(n->item.ref.path()).fileName();
        if (group == 0)
            group = n->groupNumber;
        EXPECT_EQ(n->groupNumber, group);
        ASSERT_TRUE(n->itemsInGroup);
        EXPECT_EQ(n->itemsInGroup->load(), 2u);
    }
    found.sort();
    // "other" differs in one byte of one file; the equal sub-folders of the
    // two copies are not reported; empty folders are never equal.
    EXPECT_EQ(found, (QStringList{"copy1", "copy2"}));
    EXPECT_EQ(c->currGroupCount, 1u);
    EXPECT_EQ(c->checkedFilesCount, 11u);
}

TEST_F(ContentComparison, FolderComparisonRules)
{
    auto c = controllerFor(folderContent());
    c->foldersAlreadyGathered = true;
    // The same contents under other names, in the same sorted order.
    tree.file("n1/apple", "1111");
    tree.file("n1/Banana", "22");
    tree.file("n2/avocado", "1111");
    tree.file("n2/blueberry", "22");
    auto n1 = folderNode(tree.at("n1"));
    auto n2 = folderNode(tree.at("n2"));
    EXPECT_EQ(c->compareForSameFolderContent(n1.get(), n2.get()), 0);
    EXPECT_EQ(c->compareForSameSize(n1.get(), n2.get()), 0);

    // Empty folders are never equal.
    auto e1 = folderNode(tree.folder("e1"));
    auto e2 = folderNode(tree.folder("e2"));
    EXPECT_EQ(c->compareForSameFolderContent(e1.get(), e2.get()), 1);

    // A file against a folder at the same position differs.
    tree.file("k1/x/inner", "z");
    tree.file("k1/y", "");
    tree.file("k2/x", "z");
    tree.file("k2/y", "");
    auto k1 = folderNode(tree.at("k1"));
    auto k2 = folderNode(tree.at("k2"));
    k2->item.setItemCount(k1->item.itemCount());
    EXPECT_EQ(c->iterateAndCompareForSameFolderContent(k1->item, k2->item), -1);

    // A .DS_Store entry facing a real file is skipped: the pair counts as equal.
    tree.file("d1/.DS_Store", "finder junk");
    tree.file("d1/file", "same");
    tree.file("d2/.aaa", "real");
    tree.file("d2/file", "same");
    auto d1 = folderNode(tree.at("d1"));
    auto d2 = folderNode(tree.at("d2"));
    EXPECT_EQ(c->iterateAndCompareForSameFolderContent(d1->item, d2->item), 0);

    // More entries than one batch: an entry after the first batches is not lost.
    for (int i = 0; i < 56; ++i) {
        tree.file(QStringLiteral("m1/f%1").arg(i, 3, 10, QLatin1Char('0')), "m");
        tree.file(QStringLiteral("m2/f%1").arg(i, 3, 10, QLatin1Char('0')), "m");
    }
    tree.file("m2/zz-extra", "m");
    auto m1 = folderNode(tree.at("m1"));
    auto m2 = folderNode(tree.at("m2"));
    EXPECT_EQ(c->iterateAndCompareForSameFolderContent(m1->item, m2->item), -1);
    tree.file("m1/zz-extra", "m");
    EXPECT_EQ(c->iterateAndCompareForSameFolderContent(m1->item, m2->item), 0);

    // Listings of different length differ, whichever is the longer, also
    // within one batch.
    tree.file("s1/same", "s");
    tree.file("s2/same", "s");
    tree.file("s2/z-more", "");
    auto s1 = folderNode(tree.at("s1"));
    auto s2 = folderNode(tree.at("s2"));
    EXPECT_NE(c->iterateAndCompareForSameFolderContent(s1->item, s2->item), 0);
    EXPECT_NE(c->iterateAndCompareForSameFolderContent(s2->item, s1->item), 0);

    // A folder that cannot be read is never equal.
    SearchItemInfo missing;
    missing.ref.setPath(tree.at("nowhere"));
    EXPECT_NE(c->iterateAndCompareForSameFolderContent(missing, n1->item), 0);

    // Stopping ends the walk as "different".
    progress.stopped = true;
    EXPECT_EQ(c->iterateAndCompareForSameFolderContent(n1->item, n2->item), 1);
    progress.stopped = false;
}

TEST(ContentComparisonNames, IgnoredNames)
{
    const struct {
        const char* name;
        bool compared;
    } cases[] = {
        {".", false},        {"..", false},         {".DS_Store", false}, {".DS_Store-x", false},
        {".DS_Stor", true},  {"DS_Store", true},    {".ds_store", true},  {"file", true},
        {"...", true},
    };
    for (const auto& k : cases)
        EXPECT_EQ(QBZTSearchController::cantBeCompared(QString::fromLatin1(k.name)), k.compared) << k.name;
}

TEST_F(ContentComparison, ImageThreadDrainsItsQueueOnItsOwnStack)
{
    auto c = controllerFor(sameSizeAndContent());
    EXPECT_FALSE(c->startImageContentThreadIfNeeded()); // nothing queued
    {
        QMutexLocker lock(&c->notificationLock);
        for (int i = 0; i < 3; ++i) {
            SearchItemInfo item;
            item.setOriginalName(QStringLiteral("p%1.tif").arg(i));
            item.ref = FileRef::fromPath(tree.file(item.originalName(), "x"));
            item.isImageContent = true;
            c->itemInfoCStyleForImages.push_back(std::move(item));
        }
    }
    c->mainCompleted = true; // the walk is over: the thread drains the whole queue
    ASSERT_TRUE(c->startImageContentThreadIfNeeded());
    ASSERT_TRUE(c->imageContentThread.get());
    EXPECT_EQ(c->imageContentThread.get()->stackSize(), QBZTSearchController::kImageThreadStackSize);
    c->waitForImageContentThread();
    EXPECT_FALSE(c->contentImagesIsWorking.load());
    QMutexLocker lock(&c->notificationLock);
    EXPECT_TRUE(c->itemInfoCStyleForImages.empty());
}
