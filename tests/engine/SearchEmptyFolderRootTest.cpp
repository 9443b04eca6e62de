// The empty-folder search never reports the folder the user chose to
// search, however empty it is: an action on the results could otherwise
// remove the searched folder itself.
#include "WholeSearch.h"

#include <gtest/gtest.h>

using namespace ferrow;
using namespace ferrow::test;
using namespace ferrow::test::whole;

namespace {

QVariantMap emptyFolders(bool nested)
{
    return {{"isFolder", true},
            {"folderStruct", QVariantMap{{"whichItem", 1}, {"excludeCustomIcon", false}, {"neastedEmptied", nested}}}};
}

TEST(SearchEmptyFolderRoot, TheSearchedLocationIsNeverAResultOfItsOwnSearch)
{
    const struct {
        const char* what;
        QStringList folders;   // made inside outer/loc
        QStringList files;
        bool nested;
        QStringList found;     // relative to outer/loc
    } cases[] = {
        // Everything below the location is empty: the climb stops below it.
        {"one empty chain", {"a/b"}, {}, true, {"a"}},
        {"a deeper chain", {"a/b/c/d"}, {}, true, {"a"}},
        {"two empty chains", {"a/b", "c"}, {}, true, {"a", "c"}},
        {"an empty folder beside a file", {"a/b"}, {"keep.txt"}, true, {"a"}},
        {"a chain under a kept folder", {"k/a/b"}, {"k/keep.txt"}, true, {"k/a"}},
        {"without the nested option", {"a", "c/d"}, {}, false, {"a", "c/d"}},
        // A location with nothing in it has nothing to report.
        {"an empty location", {}, {}, true, {}},
        {"an empty location, not nested", {}, {}, false, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TempTree tree;
        tree.folder("outer/loc");
        tree.file("outer/sibling.txt", "keeps outer from being empty, not that it matters");
        for (const QString& f : k.folders)
            tree.folder(QStringLiteral("outer/loc/") + f);
        for (const QString& f : k.files)
            tree.file(QStringLiteral("outer/loc/") + f, "x");
        const Outcome o = runSearch({tree.at("outer/loc")}, emptyFolders(k.nested), tree.at("outer/loc"));
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(names(o.found), names(k.found));
        EXPECT_FALSE(o.found.contains(QStringLiteral(".")));
    }
}

TEST(SearchEmptyFolderRoot, AFolderSearchedInItsOwnRightIsNotAResultOfTheSearchOfItsParent)
{
    // Both outer/loc and the empty outer/loc/chosen are searched: the walk of
    // outer/loc meets "chosen", which the user chose to search, so it is not
    // reported; its empty sibling is.
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested" : "not nested");
        TempTree tree;
        tree.folder("outer/loc/chosen");
        tree.folder("outer/loc/other");
        tree.file("outer/loc/keep.txt", "x");
        const Outcome o = runSearch({tree.at("outer/loc"), tree.at("outer/loc/chosen")}, emptyFolders(nested),
                                    tree.at("outer/loc"));
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(names(o.found), names({"other"}));
    }
}

} // namespace
