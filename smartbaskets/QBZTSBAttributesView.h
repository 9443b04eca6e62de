#pragma once
// The Attributes pane of the smart-basket panel (pane tag 0): name, date
// modified, date created, type, extension, creator, size, kind, Finder
// label and permissions (criteria 0 to 9). The name row's operators 7 and 8
// (ends or does not end with a number) take separators and show an example
// line; the type, extension and creator rows take their lists from the
// choosers and saved sets shared with the search window's Files pane; the
// kind row tells the other panes when it selects folders.
#include "QBZTSBPane.h"

#include "criteria/QBZTKindChooser.h"

#include <memory>

namespace ferrow {

class QBZTSBAttributesView : public QBZTSBPane {
    Q_OBJECT
public:
    explicit QBZTSBAttributesView(QObject* parent = nullptr);
    ~QBZTSBAttributesView() override;

    // The separator combo's values: the separators, then the space entry,
    // the no-separator entry and the any-separator entry.
    const QStringList& comboValues() const { return comboValues_; }
    QString anyOf() const { return anyOf_; }
    QString noNumber() const { return noNumber_; }

    // The separator list of a combo text.
    QStringList separatorsFromString(const QString& text) const;
    // The example line of the name row's operator and before/after tag.
    QString egStringModified(int op, int secondTag) const;

    // Operator pop-ups by tag (0 name row, 1 and 2 dates, 6 size, 9
    // permissions); others only refresh the summary.
    void popupsAction(int tag);
    // The kind pop-ups (tag 7); others refresh the summary.
    void basicsAction(int tag);
    // The separator combo's text changed.
    void comboTextDidChange();
    void checksAction(CriteriaControl* check) override;

    // The chooser of the type (3) or extension (4) row over its field.
    QBZTKindChooser* chooser(int tag);
    // The creator row's chooser picked a file: the field takes its creator.
    void creatorFileChosen(const QString& path);
    // A saved set chosen in the type (3) or extension (4) menu.
    void chooseSavedSet(int tag, const QString& name);
    // Posts "folderOptionWasTouched": NO while the kind row selects folders.
    void postKindCheckNotification();
    bool kindIsFolder() const;

    void criteriaValue(QVariantMap* criteria) override;
    void setButtonsValues(const QVariantMap& criteria) override;
    void folderOptionWasTouched(const Notification& n) override;
    bool observesFolderOption() const override { return true; }
    void windowWillClose() override;
    bool isFlipped() const override { return false; }

private:
    QStringList comboValues_;
    QString anyOf_, noNumber_, egString_;
    std::shared_ptr<QBZTKindCaches> caches_;
    std::unique_ptr<QBZTKindChooser> choosers_[2];
};

void RegisterSBAttributesPane();

} // namespace ferrow
