#pragma once
// What the four smart-basket panes share beyond the pane base: named
// controls kept in memory (a pane's widget puts real controls in their
// place), rows declared once (check box, criterion tag, role -> control
// name, section), and from them the controls dictionaries, the pane
// dictionary, the row writer loop, the row check actions and the restore
// helpers.
#include "QBZTSBCriteriaSuperview.h"

#include "criteria/PaneOutlets.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace ferrow {

class QBZTSBPane : public QBZTSBCriteriaSuperview {
    Q_OBJECT
public:
    struct RowDef {
        QString check;                            // the check box's name
        int criterion = 0;                        // "controlsTag"
        QList<QPair<QString, QString>> roles;     // role key -> control name, in display order
        int section = 0;
    };

    PaneOutlets& outlets() { return outlets_; }
    CriteriaControl* ctl(const QString& name) const { return outlets_(name); }
    const QList<RowDef>& rowDefs() const { return rows_; }
    const QStringList& sectionTitles() const { return sections_; }
    const NamesDict& namesDict() const { return names_; }
    // The pane's colour (title band and section boxes).
    static QColor paneColor();

    // The row of a check box tag (its index in rowDefs()), -1 for none.
    virtual int rowOfCheckTag(int tag) const;
    ControlsDict controlsDict(int row) const;
    PaneDict allDicts() override;
    void checksAction(CriteriaControl* check) override;
    // A pop-up or field that only changes the sentences.
    void basicsAction() { updateCriteriaSummary(); }
    void controlTextDidChange() { updateCriteriaSummary(); }
    void criteriaValue(QVariantMap* criteria) override;
    // Restores the rows, then tells the widget (restored()).
    void setControlsValueFromDictionary(const Notification& n) override;
    void initializeViewsWithWidth(double width, QBZTSBCriteriaViewCntrl* controller) override;

    // The widget has put its real controls in place.
    void controlsReplaced();

signals:
    // Controls in memory changed in ways the widget mirrors (items of a
    // pop-up, a list's rows).
    void controlsChanged();
    // The rows were set from a criteria dictionary (a basket to modify, a
    // reset, a location basket).
    void restored();

protected:
    explicit QBZTSBPane(int paneTag, const QString& title, QObject* parent = nullptr);

    // Building.
    PlainControl* addCheck(const QString& name, int tag, const QString& title, const QString& alternate = {});
    PlainControl* addPopUp(const QString& name, const QList<CriteriaControl::Item>& items, int selected, int tag = 0);
    PlainControl* addField(const QString& name, const QString& text = {}, int tag = 0);
    PlainControl* addLabel(const QString& name, const QString& text);
    PlainControl* addOther(const QString& name, int tag = 0);
    void addSection(const QString& title) { sections_.append(title); }
    void addRow(const RowDef& row) { rows_.append(row); }
    // Every row's controls follow its check box.
    void updateAllRows();

    // Restore helpers.
    static bool flag(const QVariantMap& criteria, const QString& key) { return criteria.value(key).toBool(); }
    void selectTag(const QString& popup, const QVariant& tag);
    void setText(const QString& field, const QVariant& value);

    PaneOutlets outlets_;
    QList<RowDef> rows_;
    QStringList sections_;
    NamesDict names_;
};

// A text of the smart-basket panes' string table.
QString sbText(const QString& key);
QList<CriteriaControl::Item> sbItems(const QString& prefix, const QList<int>& tags);

} // namespace ferrow
