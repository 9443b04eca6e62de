#pragma once
// The criteria summary drawer of a search window: a side panel that is open
// or closed, showing one paragraph per criteria pane, joined from the
// sentences the six panes send on the window's bus, and below it the note of
// a criteria-set file. The widget (a dock with a QBZTSearchTextView)
// follows isOpen() and summaryChanged().
//
// The summary without the note is the search's description: HTML written by
// QTextDocument (description()), its paragraph ranges (infos()).
#include "criteria/QBZTSummaryText.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVariantList>
#include <QVariantMap>

class QTextDocument;

namespace ferrow {

class QBZTSearchDrawer : public QObject {
    Q_OBJECT
public:
    // A drawer of the window, working for the search window controller;
    // its settings start from "Search Drawer Settings". It hears the panes
    // on the window's bus identity.
    static QBZTSearchDrawer* initWithParentWindow(QObject* window, QObject* delegate);
    ~QBZTSearchDrawer() override;

    // Toggles the drawer: opens it when closed, closes it when open. Stores
    // nothing.
    void openDrawer();
    bool isOpen() const { return open_; }
    // The summary command: toggles the drawer and stores its state.
    void toolbarSummaryAction();
    // The user resized the drawer: the size is stored for every window.
    QSize drawerWillResizeContents(const QSize& size);

    // The working copy of "Search Drawer Settings".
    const QVariantMap& drawerDict() const { return drawerDict_; }
    // "Drawer Size" read as "width, height".
    QSize contentSize() const { return contentSize_; }
    QObject* parentWindow() const { return window_; }
    QObject* delegate() const { return delegate_; }

    // ---- The summary ----
    void startUpdateSummaryField();
    void justUpdateSummaryField(const QVariantMap& record);
    // Appends a criteria-set note after a blank line: HTML as rich text,
    // anything else as plain text. Nothing for no data.
    void addNote(const QByteArray& data);
    // The summary without the note, as HTML; empty while the no-criteria
    // text shows.
    QString description() const;
    // The same as UTF-8 bytes ("Description Data").
    QByteArray descriptionData() const;
    // The summary's plain text (no note), and the six paragraph slots.
    QString summaryText() const { return summary_.text; }
    QVariantList infos() const;
    const AssembledSummary& summary() const { return summary_; }
    // What the drawer shows: the summary (or the no-criteria text), then the
    // note.
    bool showsNoCriteria() const { return summary_.text.isEmpty(); }
    QString noteText() const { return noteText_; }
    // What of a criteria set's note is shown, so that laying it out never
    // holds the window up: a line longer than kMostNoteLineCharacters and a
    // note longer than kMostNoteCharacters are cut, each cut marked with
    // "…"; a rich note that long is shown as its plain text, so cut.
    static constexpr qsizetype kMostNoteCharacters = 10000;
    static constexpr qsizetype kMostNoteLineCharacters = 1000;
    static QString boundedNote(const QString& text, bool* isRich);
    bool noteIsRich() const { return noteIsRich_; }
    // The text shown without criteria.
    static QString noCriteriaString();
    int countViews() const { return countViews_; }

    // The styled summary as a document (bold grey centred headers, red
    // invalid criteria); the caller owns it.
    static QTextDocument* summaryDocument(const AssembledSummary& summary);

signals:
    void openChanged(bool open);
    void summaryChanged();
    void noteChanged();

private:
    QBZTSearchDrawer(QObject* window, QObject* delegate);
    void assemble();
    void storeSettings();

    QPointer<QObject> window_;
    QPointer<QObject> delegate_;
    QVariantMap drawerDict_;
    QSize contentSize_;
    bool open_ = false;
    QList<QVariantMap> summaryArray_{6};
    int countViews_ = 0;
    AssembledSummary summary_;
    QString noteText_;
    bool noteIsRich_ = false;
};

// "Search Drawer Settings"/"Is Open".
bool SearchDrawerIsOpenSetting();

} // namespace ferrow
