#pragma once
// The type and extension choosers of the Files and packages pane.
//
// A chooser works on one list field: the type list ('PDF ','APDF') or the
// extension list ("pdf","pdp"). It lists the document kinds of the field's
// list, or of a ready-made kind set, each with a check box; ticking and
// unticking kinds rewrites the field. Its menu takes a saved set (the
// preferences "Saved Types" / "Saved Extensions"), the type or extension of
// one chosen file, or every type or extension an application declares.
//
// Kind sets (the tags of the kind-set pop-up): 0 none, 1 the field's own list,
// 2 images, 3 music, 4 movies, 5 text, 6 PDF, 7 every document kind the
// installed applications declare. Sets 2 to 7 are computed once and kept in
// QBZTKindCaches, which both rows of a pane share; set 7 is gathered on a
// worker thread, once for both rows.
//
// A kind entry is a dictionary {"name", "isChecked", "types"} (type rows, the
// codes with their quotes) or {"name", "isChecked", "extensions"} (extension
// rows, without quotes).
#include "CriteriaControl.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace ferrow {

using KindEntries = QList<QVariantMap>;

class QBZTKindCaches : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 8;
    static constexpr int kAllKindsSlot = 7;

    // initializeKindArrays: both rows with 8 empty slots.
    QBZTKindCaches();
    ~QBZTKindCaches() override;

    KindEntries slot(int row, int tag) const;
    void setSlot(int row, int tag, const KindEntries& entries);

    // Gathers every document kind on a worker thread; when it ends, each
    // non-empty result fills slot 7 of its row and gathered(row) is sent for
    // the row that asked. A result that arrives after this object is gone is
    // dropped.
    void startGathering(int askingRow);
    int gatheringsRunning() const { return running_; }

    // The kind table the gathering reads (by default every application's
    // declared document kinds); tests give their own.
    using KindSource = std::function<QVariantMap()>;
    static void setKindSource(KindSource source);

    // Splits a kind table (name -> {"types", "extensions"}) into the type and
    // the extension entries, names in ascending order.
    static void entriesOfKinds(const QVariantMap& kinds, KindEntries* types, KindEntries* extensions);

signals:
    void gathered(int askingRow);

private:
    void handOver(const KindEntries& types, const KindEntries& extensions, int askingRow);

    KindEntries slots_[2][kSlotCount];
    int running_ = 0;
};

class QBZTKindChooser : public QObject {
    Q_OBJECT
public:
    enum Row { TypeRow = 0, ExtensionRow = 1 };
    // Fixed items of the chooser menu.
    enum MenuTag { SavedSetItem = 0, SaveItem = 1, RemoveItem = 2, FileItem = 3, ApplicationItem = 4 };

    // field: the row's list field (not owned). caches: shared by the rows.
    QBZTKindChooser(Row row, CriteriaControl* field, std::shared_ptr<QBZTKindCaches> caches,
                    QObject* parent = nullptr);
    ~QBZTKindChooser() override;

    Row row() const { return row_; }
    bool isType() const { return row_ == TypeRow; }
    CriteriaControl* field() const { return field_; }
    // "Saved Types" or "Saved Extensions".
    QString preferenceKey() const;

    // ---- Kind sets and the list --------------------------------------------------------
    // The kind-set pop-up chose tag. update: the custom set's "rewrite the
    // field" flag (NO when typing); optionKey: the Option (Alt) key is held.
    void filesSetPopupAction(int tag, bool update = false, bool optionKey = false);
    int selectedSetTag() const { return selectedTag_; }
    // The list follows the field: selects the custom set; with update the
    // field is rewritten from the kinds (grouped by kind).
    void updateKindListWithTag(bool updateTextField);
    KindEntries collectCustomSetFromField() const;
    static KindEntries getKindNames(const QString& list, bool isType);
    static KindEntries collectKindWithIndex(int tag, bool isType);
    // Shows entries (none: an empty list); with updateField the field is
    // rewritten from the ticked ones.
    void updateList(const KindEntries* entries, bool updateField);
    void updateTextField(const KindEntries& entries, bool replace);

    // The table: rows are the current kinds.
    const KindEntries& currentKinds() const { return current_; }
    int numberOfRows() const { return current_.size(); }
    // Column "name" or "check".
    QVariant objectValue(const QString& column, int row) const;
    // Flips (sets) one kind's tick and rewrites the field.
    void setChecked(int row, bool checked);
    void allOnAction();
    void allOffAction();

    bool isGathering() const { return gathering_; }

    // ---- The chooser menu --------------------------------------------------------------
    // Saved set names, sorted without regard to case.
    QStringList savedSetNames() const;
    bool validateMenuItem(int tag) const;
    // A saved set chosen: the field takes its list.
    void chooseSavedSet(const QString& name);
    // The save and remove items: the requests for the save and remove sheets,
    // in the form those sheets take.
    QVariantMap saveRequest(QObject* window) const;
    QVariantMap removeRequest(QObject* window) const;
    // One file chosen in the panel: the field takes its type code (from its
    // Finder information; '' when it has none) or its extension.
    void singleTypeChosen(const QString& path);
    // An application (.desktop entry) chosen: the field takes every type or
    // extension it declares.
    void applicationChosen(const QString& path);
    // The type and creator codes of a file (quoted) and its extension (in
    // double quotes).
    struct FileCodes {
        QString type, creator, extension;
    };
    static FileCodes codesOfFile(const QString& path);

    // Hides the list while the strategy wizard uses the pane.
    void setListsEnabled(bool shown);
    bool listsShown() const { return listsShown_; }

signals:
    void listChanged();
    void gatheringChanged(bool gathering);
    // The field's text was rewritten.
    void fieldChanged();
    // The saved sets changed ("justUpdateMenu" for this row's key).
    void menuNeedsUpdate();
    void listsEnabledChanged(bool shown);

private:
    void refreshSummary();
    void gatheringEnded(int askingRow);

    Row row_;
    CriteriaControl* field_;
    std::shared_ptr<QBZTKindCaches> caches_;
    KindEntries current_;
    int selectedTag_ = 0;
    bool gathering_ = false;
    bool listsShown_ = true;
};

} // namespace ferrow
