#pragma once
// What the built-in criteria panes (common attributes, files and packages,
// miscellaneous, special) share beyond the pane base:
//  - the controls a pane owns when it runs without a display (its "nib" in
//    memory), built from the same item tables the widgets are built from;
//  - opening and closing a criterion's box, with the pane growing or
//    shrinking and the panes below it in the container moving with it;
//  - the pane's texts from the string table "CriteriaPanes".
#include "PaneOutlets.h"
#include "CriteriaControl.h"
#include "platform/StringTable.h"
#include "QBZTCriteriaSuperview.h"
#include "platform/NotificationCenter.h"

#include <functional>
#include <memory>
#include <vector>

namespace ferrow {

// A text of the pane string table ("CriteriaPanes").
QString paneText(const QString& key);
// Items of a pop-up or the cells of a matrix: tag and the text of
// "<prefix>.<tag>" for each tag.
QList<CriteriaControl::Item> paneItems(const QString& prefix, const QList<int>& tags);

// The operator and value lists of the panes.
namespace paneitems {
QList<CriteriaControl::Item> textOperators();     // 1..6
QList<CriteriaControl::Item> dateOperators();     // 1..8
QList<CriteriaControl::Item> isOperators();       // 1 is, 2 is not
QList<CriteriaControl::Item> sizeOperators();     // 1..5
QList<CriteriaControl::Item> sizeUnits();         // 1 KB, 2 MB
// The Finder labels in menu order, tagged with their label bits.
QList<CriteriaControl::Item> labels();
} // namespace paneitems

// A refused click beeps through PaneBeep() (PaneOutlets.h).

class QBZTBuiltInPane : public QBZTCriteriaSuperview {
    Q_OBJECT
public:
    explicit QBZTBuiltInPane(QObject* parent = nullptr);
    ~QBZTBuiltInPane() override;

    bool isFlipped() const override { return false; }

    // The widget side measures the pane's height after a box opened or
    // closed; without it the pane uses its own estimate.
    void setHeightMeasure(std::function<int()> measure) { heightMeasure_ = std::move(measure); }
    // Sets the pane's height from its content, keeping its width; the
    // visible panes below it in the container move by the difference and
    // the container grows or shrinks with it.
    void relayout();

    // Whether the pane's controls exist (set by the widget builder, or made
    // in memory by makePlainOutlets()).
    virtual bool hasOutlets() const = 0;
    virtual void makePlainOutlets() = 0;
    // A disclosure triangle of the pane's widget was clicked.
    virtual void trianglesActionFromView(CriteriaControl*) {}

protected:
    // Opens or closes the box of a criterion (the triangle's state decides)
    // and relayouts the pane.
    void showHideBox(CriteriaControl* triangle, const MainViewsDict& views);
    // The height without a display: title band, one line per criterion and
    // each open box.
    virtual int estimatedHeight() const;

    // In-memory controls.
    PlainControl* plain(CriteriaControl::Kind kind, int tag = 0);
    PlainControl* plainCheck(int tag, const QString& title, const QString& alternate = {});
    PlainControl* plainPopUp(int tag, const QList<CriteriaControl::Item>& items, int selected);
    PlainControl* plainMatrix(int tag, const QList<CriteriaControl::Item>& cells, int selected);
    PlainControl* plainField(const QString& text = {});
    PlainControl* plainLabel(const QString& text);

    // Registers an observer on the distributed bus for this pane's window.
    void observeDistributed(const QString& name, std::function<void(const Notification&)> handler);
    // Registers an observer on the local centre with the pane's window as object.
    void observeLocal(const QString& name, std::function<void(const Notification&)> handler);
    // Posts on the distributed bus with the window's identity as object.
    void postDistributed(const QString& name, const QVariantMap& info);

    static constexpr int kTitleHeight = 22;
    static constexpr int kLineHeight = 26;

private:
    std::vector<std::unique_ptr<PlainControl>> plain_;
    std::function<int()> heightMeasure_;
};

} // namespace ferrow
