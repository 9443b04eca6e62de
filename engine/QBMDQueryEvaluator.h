#pragma once
// Our own evaluator of a saved search's query (the metadata query syntax of
// smart folders), run in process over the files of the search's scope
// folders. Nothing of the query ever reaches a shell, `find` or SQL.
//
// Supported:
//  - attributes: kMDItemFSName, kMDItemDisplayName, kMDItemPath, kMDItemKind
//    and "*" (the name attributes) as text; kMDItemContentType and
//    kMDItemContentTypeTree (type identifiers or MIME types, mapped through
//    the shared MIME database); kMDItemFSSize, kMDItemLogicalSize,
//    kMDItemPhysicalSize as numbers; kMDItemFSContentChangeDate,
//    kMDItemContentModificationDate, kMDItemFSCreationDate,
//    kMDItemContentCreationDate, kMDItemLastUsedDate,
//    kMDItemAttributeChangeDate as dates; kMDItemFSInvisible as 0/1;
//  - ==, = , !=, <, >, <=, >=, InRange(attribute, low, high), true, false,
//    &&, ||, !, parentheses;
//  - text values in double quotes with the wildcards * and ? (backslash
//    escapes) and the modifiers c (case), d (diacritics), w (words);
//  - numbers, and the dates $time.now, $time.today, $time.yesterday,
//    $time.this_week, $time.this_month, $time.this_year with an optional
//    signed count (and unit s, h, d, w, y), and $time.iso(...).
// A query with anything else is refused with a message naming it.
#include "platform/CatalogInfo.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace ferrow {

class QBMDQueryEvaluator {
public:
    QBMDQueryEvaluator();
    ~QBMDQueryEvaluator();
    QBMDQueryEvaluator(QBMDQueryEvaluator&&) noexcept;
    QBMDQueryEvaluator& operator=(QBMDQueryEvaluator&&) noexcept;

    // Limits of a query: levels of parentheses and ! together, and terms
    // (comparisons and constants). A query beyond them is refused.
    static constexpr int kMaxNesting = 256;
    static constexpr int kMaxTerms = 10000;

    // The moment $time values are taken from (default: now, when parsed).
    void setReferenceTime(const QDateTime& now) { now_ = now; }
    // Parses the query; false with a message when it cannot be read.
    bool parse(const QString& rawQuery, QString* error = nullptr);
    bool isValid() const { return root_ != nullptr; }

    // Facts of one item that the query is asked about.
    struct Item {
        QString path;
        QString name;
        CatalogInfo info;   // node flags, dates, sizes, ids
    };
    // Whether the item matches the parsed query (false when none is parsed).
    bool matches(const Item& item) const;

    // Text matching with wildcards and the c/d/w modifiers (also used by the
    // tests directly).
    static bool textMatches(const QString& text, const QString& pattern, bool caseInsensitive,
                            bool diacriticInsensitive, bool wordBased);
    // MIME type patterns ("image/*", "application/pdf", "*") of a type
    // identifier or MIME type; empty when it is not known.
    static QStringList mimePatternsForType(const QString& type);

    struct Node;

private:
    QDateTime now_;
    std::unique_ptr<Node> root_;
};

} // namespace ferrow
