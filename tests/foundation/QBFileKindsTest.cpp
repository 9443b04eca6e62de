/*
 * Covers file kinds given by four-character type codes and by extensions: checking the lists a
 * user types, parsing the built-in lists, testing single files and reading what an application can
 * open. Lists are texts of quoted pieces, with single quotes for codes and double quotes for
 * extensions, and the same validator is run on typed, built-in and generated ones. That ties the
 * parts together, since a list built from an application must pass as if it had been typed. The
 * application tests write small bundles and desktop files into a temporary tree and compare the
 * resulting text, where order and duplicates matter.
 */
#include "TestSupport.h"

#include "foundation/QBFileKinds.h"
#include "platform/Plist.h"

#include <gtest/gtest.h>

#include <QMimeDatabase>

#include <algorithm>

using namespace ferrow;

namespace {

// Packs four characters into 32 bits with the first in the highest byte. The reference to five
// chars takes only literals of four characters plus the final null, so code("ra") does not
// compile. Going through quint8 keeps a character above 0x7F from spreading its sign bit over the
// other bytes.
constexpr OSType code(const char (&s)[5])
{
    return (OSType(quint8(s[0])) << 24) | (OSType(quint8(s[1])) << 16) | (OSType(quint8(s[2])) << 8)
           | OSType(quint8(s[3]));
}

// Lets the tables below write lists as plain literals; order and duplicates stay as given.
QStringList sl(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l)
        out.append(QString::fromLatin1(s));
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Validation of what the user types

TEST(QBFileKinds, ValidatesTypedLists)
{
    // types tells which syntax is asked for: true for codes in single quotes, false for extensions
    // in double quotes. count is the number of pieces found, which is reported for invalid lists
    // as well.
    struct Case {
        const char* text;
        bool types;
        bool valid;
        int count;  // -1: not checked
    };
    // A code is valid with exactly four characters between its quotes, or with none. Pieces are
    // cut at the commas with nothing trimmed: "'JPEG'," has two pieces, the second empty, so the
    // count is 2 and the list is invalid.
    const Case cases[] = {
        {"", true, false, 1},                    // its single piece is empty
        {"'JPEG', 'TIFF'", true, false, 2},      // the second piece begins with a blank
        {"'JPG'", true, false, 1},               // five characters
        {"''", true, true, 1},                   // the empty code
        {"'JPEG'", true, true, 1},
        {"'JPEG','GIF '", true, true, 2},        // a code may end in spaces
        {"'JPEG',", true, false, 2},             // trailing comma: an empty piece
        {"'JPEGS'", true, false, 1},
        {"JPEG", true, false, 1},
        {"'JPEG'", false, false, 1},             // single quotes in an extension list
        {"\"jpg\",\"tif\"", false, true, 2},
        {"\"jpeg\"", false, true, 1},            // extensions have no length rule
        {"\"jpg\",tif", false, false, 2},
        {"\"jpg\"", true, false, 1},             // double quotes in a type list
        {"\"", false, false, 1},                 // a lone quote is no piece
    };
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.text);
        // No list can have -7 pieces, so a count that was never written is seen at once.
        qint32 count = -7;
        EXPECT_EQ(QBFileKinds::typesInStringAreRigth(&text, c.types, &count), c.valid) << c.text;
        if (c.count >= 0)
            EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << "only the two words are rewritten";
    }
}

TEST(QBFileKinds, ImagesIsExpandedThenValidatedAndSongsAtOnce)
{
    QString types = QStringLiteral("Images");
    qint32 count = -7;
    EXPECT_TRUE(QBFileKinds::typesInStringAreRigth(&types, true, &count));
    // The word in the caller's string is replaced by the full list, and the count is that of the
    // expanded text.
    EXPECT_EQ(types, QBFileKinds::allImagesTypes());
    EXPECT_EQ(count, 30);

    QString exts = QStringLiteral("Images");
    count = -7;
    EXPECT_TRUE(QBFileKinds::typesInStringAreRigth(&exts, false, &count));
    EXPECT_EQ(exts, QBFileKinds::allImagesExtensions());
    EXPECT_EQ(count, 55);

    QString songs = QStringLiteral("Songs");
    count = -7;
    EXPECT_TRUE(QBFileKinds::typesInStringAreRigth(&songs, true, &count));
    EXPECT_EQ(songs, QBFileKinds::allMusicTypes());
    // "Songs" returns before anything is counted, unlike "Images". A caller that needs the number
    // must not rely on this argument here.
    EXPECT_EQ(count, -7) << "the count is left as it was";
    songs = QStringLiteral("Songs");
    EXPECT_TRUE(QBFileKinds::typesInStringAreRigth(&songs, false, &count));
    EXPECT_EQ(songs, QBFileKinds::allMusicExtensions());

    // Only the exact words are replaced.
    QString lower = QStringLiteral("images");
    // Without a match the word is treated as a list, and it fails because it has no quotes.
    EXPECT_FALSE(QBFileKinds::typesInStringAreRigth(&lower, true, &count));
    EXPECT_EQ(lower, QStringLiteral("images"));
}

// ---------------------------------------------------------------------------
// Built-in lists and their parsing

TEST(QBFileKinds, BuiltInListsHaveTheirElementsAndAreValidLists)
{
    struct ListCase {
        const char* name;
        bool types;
        int count;
    };
    const ListCase lists[] = {
        {"allImagesForContentCheckTypes", true, 12}, {"allImagesContentCheckExtensions", false, 15},
        {"allImagesTypes", true, 30},                {"allImagesExtensions", false, 55},
        {"allMoviesTypes", true, 10},                {"allMoviesExtensions", false, 23},
        {"allMusicTypes", true, 13},                 {"allMusicExtensions", false, 23},
        {"allTextTypes", true, 12},                  {"allTextExtensions", false, 62},
    };
    for (const ListCase& l : lists) {
        // Names are resolved to function pointers, so each list is reached the way a caller with
        // only a name would reach it.
        const auto selector = QBFileKinds::selectorNamed(QString::fromLatin1(l.name));
        ASSERT_NE(selector, nullptr) << l.name;
        // A copy in a variable is needed, as the validator takes a pointer to text it may rewrite.
        QString text = selector();
        qint32 count = 0;
        EXPECT_TRUE(QBFileKinds::typesInStringAreRigth(&text, l.types, &count)) << l.name;
        EXPECT_EQ(count, l.count) << l.name;
        if (l.types) {
            qint32 n = -1;
            // The parser must find as many codes as the validator counted. A smaller number would
            // mean that a piece was dropped without notice.
            const auto codes = QBFileKinds::typesFormattedToCheckWithSelector(selector, &n);
            EXPECT_EQ(n, l.count) << l.name;
            EXPECT_EQ(codes.size(), size_t(l.count)) << l.name;
            // Zero is the empty code, which has no place in a built-in list.
            EXPECT_EQ(std::count(codes.begin(), codes.end(), 0u), 0) << l.name;
        } else {
            EXPECT_EQ(QBFileKinds::extensionsFormattedToCheckWithSelector(selector).size(), l.count) << l.name;
        }
    }
    EXPECT_EQ(QBFileKinds::selectorNamed(QStringLiteral("allFonts")), nullptr);
    qint32 n = -1;
    // An unknown name gives an empty list and writes 0 over the -1, so the count can be used
    // without checking the name first.
    EXPECT_TRUE(QBFileKinds::typesFormattedToCheckWithSelector(QStringLiteral("allFonts"), &n).empty());
    EXPECT_EQ(n, 0);
}

TEST(QBFileKinds, BuiltInListsKeepTheirOrderSpacesAndDuplicates)
{
    // Compared as a whole text because blanks and case are part of a code: 'Mp3 ' and 'MPG3' are
    // different entries, and 'M4A ' needs its blank to reach four characters.
    EXPECT_EQ(QBFileKinds::allMusicTypes(),
              QStringLiteral("'AIFC','AIFF','amr ','.WAV','WAVE','ULAW','M4A ','M4P ','M4B ','MPG3','Mp3 ','SwaT',"
                             "'Midi'"));
    EXPECT_EQ(QBFileKinds::allImagesContentCheckExtensions(),
              QStringLiteral("\"gif\",\"jpg\",\"JPG\",\"jpeg\",\"jpe\",\"jp2\",\"tif\",\"tiff\",\"gif\",\"CRW\","
                             "\"crw\",\"CR2\",\"cr2\",\"NEF\",\"nef\""));

    const auto codes = QBFileKinds::typesFormattedToCheckWithSelector(&QBFileKinds::allImagesForContentCheckTypes);
    // "GIF " and "GIFf" each occur twice, and the parser must keep both at their places; sorting
    // or removing duplicates fails here.
    const std::vector<OSType> expected = {code("GIF "), code("GIFf"), code("PNTG"), code("qtif"),
                                          code("JPEG"), code("jp2 "), code("GIF "), code("TIFF"),
                                          code("GIFf"), code("CRW "), code("CR2 "), code("NEF ")};
    EXPECT_EQ(codes, expected);

    const QStringList exts = QBFileKinds::extensionsFormattedToCheckWithSelector(&QBFileKinds::allImagesExtensions);
    EXPECT_EQ(exts.first(), QStringLiteral("gif"));
    EXPECT_EQ(exts.last(), QStringLiteral("epsf"));
    // Duplicates survive in extension lists too, so code that uses them cannot take the entries as
    // unique.
    EXPECT_EQ(exts.count(QStringLiteral("gif")), 2);
}

TEST(QBFileKinds, EmptyPiecesNeverBecomeTypeZero)
{
    // The parser is more lenient than the validator: the same text is invalid when typed, but here
    // the empty piece is skipped and JPEG remains. Turned into a 0 instead, that piece would
    // become an extra code nobody asked for.
    EXPECT_EQ(QBFileKinds::typesFromString(QStringLiteral("'JPEG',")), std::vector<OSType>{code("JPEG")});
    EXPECT_EQ(QBFileKinds::typesFromString(QStringLiteral("'JPEG',,'TIFF'")),
              (std::vector<OSType>{code("JPEG"), code("TIFF")}));
    EXPECT_TRUE(QBFileKinds::typesFromString(QString()).empty());
    EXPECT_TRUE(QBFileKinds::typesFromString(QStringLiteral(",")).empty());
    // The empty code the user may type on purpose stays the empty code.
    EXPECT_EQ(QBFileKinds::typesFromString(QStringLiteral("''")), std::vector<OSType>{0u});
}

TEST(QBFileKinds, ConvertsQuotedCodes)
{
    bool ok = false;
    EXPECT_EQ(QBFileKinds::typeCodeFromQuotedString(QStringLiteral("'GIF '"), &ok), code("GIF "));
    EXPECT_TRUE(ok);
    // The bytes in order are 0x64 for d, 0x76 for v, 0x63 for c and 0x21 for the exclamation mark.
    EXPECT_EQ(QBFileKinds::typeCodeFromQuotedString(QStringLiteral("'dvc!'"), &ok), 0x64766321u);
    // The result 0 stands for the empty code as well as for a failure; only ok tells them apart.
    EXPECT_EQ(QBFileKinds::typeCodeFromQuotedString(QStringLiteral("''"), &ok), 0u);
    EXPECT_TRUE(ok);
    // Wrong length, missing quotes, a blank before the quote, a missing closing quote: each gives
    // 0 with ok set to false.
    for (const char* bad : {"'JPG'", "JPEG", " 'JPEG'", "'JPEG", "'ABCDE'"}) {
        EXPECT_EQ(QBFileKinds::typeCodeFromQuotedString(QString::fromLatin1(bad), &ok), 0u) << bad;
        EXPECT_FALSE(ok) << bad;
    }
    // The final blank belongs to the code and must not be trimmed on the way back to text.
    EXPECT_EQ(QBFileKinds::quotedStringFromTypeCode(code("MPG ")), QStringLiteral("'MPG '"));
    // Converting to text and back must give the same code, here one that begins with a digit.
    EXPECT_EQ(QBFileKinds::typeCodeFromString(QBFileKinds::stringFromTypeCode(code("8BPS"))), code("8BPS"));
}

TEST(QBFileKinds, ParsesExtensionLists)
{
    EXPECT_EQ(QBFileKinds::extensionsFromString(QStringLiteral("\"jpg\",\"tif\"")), sl({"jpg", "tif"}));
    EXPECT_EQ(QBFileKinds::extensionsFromString(QStringLiteral("\"jpg\"")), sl({"jpg"}));
    // A pair of quotes holds one empty extension, while an empty text or a lone quote holds none.
    EXPECT_EQ(QBFileKinds::extensionsFromString(QStringLiteral("\"\"")), QStringList{QString()});
    EXPECT_TRUE(QBFileKinds::extensionsFromString(QString()).isEmpty());
    EXPECT_TRUE(QBFileKinds::extensionsFromString(QStringLiteral("\"")).isEmpty());
}

// ---------------------------------------------------------------------------
// Kind tests

TEST(QBFileKinds, KindTests)
{
    // A null string, which the tests for text and AAC turn down even when the type code is a known
    // one.
    const QString none;  // no extension
    // The calls run while the table is being built, so got already holds the answer and the loop
    // only compares it and names the case that failed.
    struct Case {
        const char* what;
        bool got;
        bool want;
    };
    // The kinds do not weigh a type code alike. For fonts, movies and images it is enough without
    // an extension. For text, TEXT fails with no extension and passes with "zzz". Spelling is
    // exact: "MP3" and "TXT" are known, "Mp3" and "Txt" are not. Media and movie items differ too:
    // flv counts only for the first, mov only for the second.
    const Case cases[] = {
        {"AAC m4a", QBFileKinds::isAACFile(0, "m4a"), true},
        {"AAC aa", QBFileKinds::isAACFile(0, "aa"), false},
        {"AAC type, short extension", QBFileKinds::isAACFile(code("M4A "), "aa"), false},
        {"AAC type, no extension", QBFileKinds::isAACFile(code("M4A "), none), false},
        {"AAC type", QBFileKinds::isAACFile(code("M4B "), "xyz"), true},
        {"AAC M4A upper case", QBFileKinds::isAACFile(0, "M4A"), false},
        {"sound aa", QBFileKinds::isMediaSound(0, "aa"), true},
        {"sound one letter", QBFileKinds::isMediaSound(code("AIFF"), "a"), false},
        {"sound AIFF", QBFileKinds::isMediaSound(0, "AIFF"), true},
        {"mp3", QBFileKinds::isMP3File(0, "MP3"), true},
        {"mp3 type", QBFileKinds::isMP3File(code("mpg3"), "bin"), true},
        {"mp3 Mp3", QBFileKinds::isMP3File(0, "Mp3"), false},
        {"compressed tar-gz", QBFileKinds::isCompressed(0, "tar-gz"), true},
        {"compressed tar.gz", QBFileKinds::isCompressed(0, "tar.gz"), false},
        {"compressed Z", QBFileKinds::isCompressed(0, "Z"), true},
        {"compressed type", QBFileKinds::isCompressed(code("SIT5"), none), true},
        {"text empty", QBFileKinds::isText(0, ""), false},
        {"text no extension", QBFileKinds::isText(code("TEXT"), none), false},
        {"text type", QBFileKinds::isText(code("TEXT"), "zzz"), true},
        {"text yaml", QBFileKinds::isText(0, "yaml"), true},
        {"text TXT", QBFileKinds::isText(0, "TXT"), true},
        {"text Txt", QBFileKinds::isText(0, "Txt"), false},
        {"html creator", QBFileKinds::isHtml(code("TEXT"), code("MSIE"), none), true},
        {"html other creator", QBFileKinds::isHtml(code("TEXT"), code("ttxt"), none), false},
        {"html webarchive", QBFileKinds::isHtml(0, 0, "webarchive"), true},
        {"font", QBFileKinds::isFont(code("LWFN"), none), true},
        {"font otf", QBFileKinds::isFont(0, "otf"), true},
        {"media flv", QBFileKinds::isMediaItem(0, "flv"), true},
        {"media type", QBFileKinds::isMediaItem(code("MP3U"), none), true},
        {"media mov", QBFileKinds::isMediaItem(0, "mov"), false},
        {"movie mov", QBFileKinds::isMovieItem(0, "mov"), true},
        {"movie flv", QBFileKinds::isMovieItem(0, "flv"), false},
        {"movie type", QBFileKinds::isMovieItem(code("dvc!"), none), true},
        {"image JPG", QBFileKinds::isImage(0, "JPG"), true},
        {"image Jpg", QBFileKinds::isImage(0, "Jpg"), false},
        {"image type", QBFileKinds::isImage(code("XBM "), none), true},
        {"image nothing", QBFileKinds::isImage(0, none), false},
        {"image empty", QBFileKinds::isImage(0, ""), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// ---------------------------------------------------------------------------
// Type identifier tables

TEST(QBFileKinds, TypeIdentifierTables)
{
    // Both lists are given for each identifier because they are independent: public.3gpp yields a
    // type but no extension, and public.csh-script the other way round.
    struct Case {
        const char* uti;
        QStringList extensions;
        QStringList types;
    };
    // Identifiers are matched with their case, so public.JPEG yields nothing. The order is part of
    // the result, and so are repeats such as the second "aif" for public.aiff-audio. The type "ra"
    // has two characters, which matters later, where an application's codes shorter than four are
    // skipped.
    const Case cases[] = {
        {"public.jpeg", sl({"jpg", "jpeg"}), sl({"JPEG"})},
        {"public.JPEG", {}, {}},
        {"public.3gpp2", sl({"3g2", "3gp2"}), sl({"3gp2"})},
        {"public.3gpp", {}, sl({"3gpp"})},
        {"public.aiff-audio", sl({"aiff", "aif", "aif"}), sl({"AIFF"})},
        {"public.aifc-audio", sl({"aifc", "aiff", "aif"}), sl({"AIFC"})},
        {"public.csh-script", sl({"csh"}), {}},
        {"public.shell-script", sl({"sh", "command"}), {}},
        {"com.apple.application-file", {}, sl({"APPL"})},
        {"com.apple.application-bundle", sl({"app"}), sl({"APPL"})},
        {"public.data", {}, {}},
        {"public.mpeg", sl({"mpg", "mpeg", "m75", "m15"}), sl({"MPG ", "MPEG"})},
        {"public.mp3", sl({"mp3"}), sl({"MPG3", "mpg3", "Mp3 ", "MP3 ", "mp3!", "MP3!"})},
        {"com.real.realaudio", sl({"ram", "ra"}), sl({"PNRA", "ra"})},
        {"com.allume.stuffit-archive", sl({"sit", "sitx"}), {}},
        {"public.truetype-collection-font", sl({"ttc"}), sl({"ttcf"})},
        {"org.example.my-avi", sl({"avi", "vfw"}), {}},  // a contains row
        {"com.apple.deprecated-application-file", {},
         sl({"APPC", "APPD", "APPE", "appe", "CDEV", "cdev", "dfil"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QBFileKinds::extensionFromUTIIdentifier(QString::fromLatin1(c.uti)), c.extensions) << c.uti;
        EXPECT_EQ(QBFileKinds::typeFromUTIIdentifier(QString::fromLatin1(c.uti)), c.types) << c.uti;
    }
}

// ---------------------------------------------------------------------------
// An application's document types

namespace {

// Writes a minimal bundle and returns the path of its .app folder. The document types may be any
// value, so that a test can also store one of the wrong kind.
QString makeBundle(test::TempTree& tree, const QString& name, const QVariant& documentTypes)
{
    const QString bundle = tree.folder(name + QStringLiteral(".app/Contents"));
    QVariantMap info{{QStringLiteral("CFBundleName"), name}};
    // An invalid QVariant leaves the key out altogether, which is a different case from a key with
    // an unusable value.
    if (documentTypes.isValid())
        info.insert(QStringLiteral("CFBundleDocumentTypes"), documentTypes);
    // Not an ASSERT, since this function returns a value; after a failed write the test would go
    // on with an incomplete bundle.
    EXPECT_TRUE(plist::writeFile(bundle + QStringLiteral("/Info.plist"), info));
    return tree.at(name + QStringLiteral(".app"));
}

// Each value is stored as an array of strings, even for a key like CFBundleTypeName.
QVariantMap docType(std::initializer_list<std::pair<const char*, QStringList>> keys)
{
    QVariantMap m;
    for (const auto& [k, v] : keys)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

} // namespace

TEST(QBFileKinds, DocumentTypesOfABundle)
{
    test::TempTree tree;
    // The entries are read in this order, and the order decides how the resulting text looks.
    const QVariantList docs{
        docType({{"LSItemContentTypes", sl({"public.jpeg", "public.mp3"})}}),
        // Skipped values: wildcards, folders, codes shorter than four.
        docType({{"CFBundleTypeOSTypes", sl({"****", "fold", "TEXT", "ra", "????", "    "})},
                 {"CFBundleTypeExtensions", sl({"txt"})}}),
        // Identifiers that yield nothing skip the entry, whatever else it has.
        docType({{"LSItemContentTypes", sl({"public.data"})}, {"CFBundleTypeOSTypes", sl({"XXXX"})}}),
        // An entry without the array of its kind is skipped.
        docType({{"CFBundleTypeName", sl({"Nothing"})}}),
        // A value equal to the first one is not added again.
        docType({{"CFBundleTypeOSTypes", sl({"JPEG", "ABCDE"})}, {"CFBundleTypeExtensions", sl({"jpg"})}}),
    };
    const QString app = makeBundle(tree, QStringLiteral("Viewer"), docs);

    // The first entry gives JPEG and the six codes of public.mp3. The second adds only TEXT. The
    // third gives nothing, as public.data is known to neither table, and its XXXX is not used
    // instead. In the last, JPEG is already there and ABCDE is too long.
    const QString types = QBFileKinds::multiTypesFromURL(app, true);
    EXPECT_EQ(types, QStringLiteral("'JPEG','MPG3','mpg3','Mp3 ','MP3 ','mp3!','MP3!','TEXT'"));
    // This overload takes a URL; for a local file it must lead to the same bundle as the plain
    // path.
    const QString exts = QBFileKinds::multiTypesFromURL(QUrl::fromLocalFile(app), false);
    EXPECT_EQ(exts, QStringLiteral("\"jpg\",\"jpeg\",\"mp3\",\"txt\""));

    // The generated text has to be accepted as typed input. The check runs on a copy because the
    // validator takes a pointer, and types is compared again below.
    QString check = types;
    EXPECT_TRUE(QBFileKinds::typesInStringAreRigth(&check, true));
    check = exts;
    EXPECT_TRUE(QBFileKinds::typesInStringAreRigth(&check, false));

    // The Info.plist file itself may be given.
    EXPECT_EQ(QBFileKinds::multiTypesFromURL(app + QStringLiteral("/Contents/Info.plist"), true), types);
}

TEST(QBFileKinds, ApplicationsWithoutUsableDocumentTypesGiveAnEmptyText)
{
    test::TempTree tree;
    // Both codes are of the skipped sort, so an entry that looks filled ends up with nothing.
    const QString wild =
        makeBundle(tree, QStringLiteral("Wild"), QVariantList{docType({{"CFBundleTypeOSTypes", sl({"****", "fold"})}})});
    EXPECT_EQ(QBFileKinds::multiTypesFromURL(wild, true), QString());

    // First the key is missing, then it holds a string where an array is needed.
    EXPECT_EQ(QBFileKinds::multiTypesFromURL(makeBundle(tree, QStringLiteral("None"), QVariant()), true), QString());
    EXPECT_EQ(QBFileKinds::multiTypesFromURL(makeBundle(tree, QStringLiteral("Wrong"), QStringLiteral("x")), false),
              QString());

    const QString corrupt = tree.folder(QStringLiteral("Corrupt.app/Contents"));
    // The XML stops inside a key, so the file exists but cannot be read as a property list.
    tree.file(QStringLiteral("Corrupt.app/Contents/Info.plist"), "<?xml version=\"1.0\"?><plist><dict><key>");
    EXPECT_EQ(QBFileKinds::multiTypesFromURL(tree.at(QStringLiteral("Corrupt.app")), true), QString());
    (void)corrupt;

    // A bundle that is not there, an empty path and a URL that is not a local file all end in the
    // same empty text. A caller cannot tell from the result why nothing was found.
    EXPECT_EQ(QBFileKinds::multiTypesFromURL(tree.at(QStringLiteral("Missing.app")), true), QString());
    EXPECT_EQ(QBFileKinds::multiTypesFromURL(QString(), true), QString());
    EXPECT_EQ(QBFileKinds::multiTypesFromURL(QUrl(QStringLiteral("https://example.org/App.app")), true), QString());
}

TEST(QBFileKinds, DocumentTypesOfADesktopFile)
{
    QMimeDatabase db;
    // The expected codes and extensions depend on the system's MIME database, so without one the
    // test is skipped instead of failing.
    if (!db.mimeTypeForName(QStringLiteral("image/jpeg")).isValid())
        GTEST_SKIP() << "no MIME database";
    test::TempTree tree;
    // Of the five types in the first group, inode/directory and application/x-no-such must add
    // nothing. The MimeType line of the second group is there to show that reading stops at the
    // end of the first.
    const QString desktop = tree.file(QStringLiteral("viewer.desktop"),
                                      "[Desktop Entry]\n"
                                      "Type=Application\n"
                                      "Name=Viewer\n"
                                      "# a comment\n"
                                      "MimeType=image/jpeg;image/png;audio/wav;inode/directory;application/x-no-such;\n"
                                      "[Desktop Action New]\n"
                                      "MimeType=text/plain;\n");

    const QString types = QBFileKinds::multiTypesFromURL(desktop, true);
    // audio/wav is an alias of the database's audio/x-wav.
    EXPECT_EQ(types, QStringLiteral("'JPEG','PNGf','.WAV','WAVE'"));

    const QString exts = QBFileKinds::multiTypesFromURL(desktop, false);
    // Parsed into a list and checked with contains(), not compared as a whole, because the
    // extensions of a type may differ between installed databases.
    const QStringList list = QBFileKinds::extensionsFromString(exts);
    for (const char* e : {"jpg", "jpeg", "png", "wav"})
        EXPECT_TRUE(list.contains(QString::fromLatin1(e))) << e << " in " << exts.toStdString();
    EXPECT_FALSE(list.contains(QStringLiteral("txt"))) << "only the [Desktop Entry] group counts";
    // Whatever the database delivers, the text must still be a valid list of quoted extensions.
    QString check = exts;
    EXPECT_TRUE(QBFileKinds::typesInStringAreRigth(&check, false));

    // A desktop file without a MimeType line is no error; both forms of the question give an empty
    // text.
    const QString bare = tree.file(QStringLiteral("bare.desktop"), "[Desktop Entry]\nType=Application\n");
    EXPECT_EQ(QBFileKinds::multiTypesFromURL(bare, true), QString());
    EXPECT_EQ(QBFileKinds::multiTypesFromURL(bare, false), QString());
}
