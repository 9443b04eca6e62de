/*
 * Gives smart-basket tests criteria panes with known rows and starting values. A StandInLoaders
 * object registers one loader per tag; a loader, when called, builds the pane with makeStandIn(),
 * initialises its views with the width and controller, and returns it. From then on the rows in
 * list are the state everything shares: the overrides read them to fill dictionaries and criteria,
 * and write to them when criteria are restored. A test gets the pane back with pane() and changes
 * a row with tick(), which goes through checksAction().
 */
#pragma once
// Stand-in smart-basket panes: a few criterion rows of in-memory controls per
// pane tag, following the pane protocol, registered as the panes' loaders.
#include "SBTestRows.h"

#include "baskets/SmartBasketKeys.h"
#include "smartbaskets/QBZTSBCriteriaViewCntrl.h"

#include <functional>

namespace ferrow::test::sb {

class StandInPane : public QBZTSBCriteriaSuperview {
public:
    // Both members refer to controls owned by the pane's rows member. The check box carries the
    // check tag, while the dictionary carries the criterion tag that row() and the criteria keys
    // use.
    struct Row {
        PlainControl* check;
        ControlsDict controls;
    };

    StandInPane(int paneTag, const QString& name)
    {
        setPaneTag(paneTag);
        setName(name);
        // The height follows the tag, from 60 for pane 0 to 120 for pane 3, so the four panes
        // differ in size.
        setFrameSize(QSize(400, 60 + 20 * paneTag));
        startObservingInstall();
    }
    bool isFlipped() const override { return false; }

    // The returned reference points into list, and a later add() may move the elements, so finish
    // filling one row before adding the next.
    Row& add(int checkTag, int criterionTag, const QString& title)
    {
        Row r{rows.check(checkTag, title, false), ControlsDict(criterionTag)};
        list.append(r);
        return list.last();
    }
    // Searches by criterion tag, not check tag: bit rate is row(33) although its check tag is 1.
    // An unknown tag gives the first row, so list must not be empty.
    Row& row(int criterionTag)
    {
        for (Row& r : list)
            if (r.controls.number() == criterionTag)
                return r;
        return list.first();
    }
    // Ticks a row and refreshes the summary, as a click does.
    void tick(int criterionTag, bool on = true)
    {
        Row& r = row(criterionTag);
        r.check->setState(on ? 1 : 0);
        checksAction(r.check);
    }

    PaneDict allDicts() override
    {
        PaneDict p;
        for (const Row& r : list) {
            // The check box joins this local dictionary as check1 only while a description string
            // is being built.
            ControlsDict c = r.controls;
            if (isForDescrString())
                c.set("check1", r.check);
            p.allControlsDicts.append(c);
        }
        p.allNamesDicts = names;
        p.name = name();
        p.senderViewTag = paneTag();
        return p;
    }
    void criteriaValue(QVariantMap* into) override
    {
        for (const Row& r : list)
            writeRow(r.check, r.controls, into);
    }
    // Matches by pointer, so a control that is no row's check box updates no row but still
    // refreshes the summary.
    void checksAction(CriteriaControl* check) override
    {
        for (const Row& r : list)
            if (r.check == check)
                updateCriteriaControl(check, r.controls);
        updateCriteriaSummary();
    }
    // Looks up two keys per row, both made from its criterion tag: a flag for the check box and a
    // map for the values. A missing flag reads as false and unticks the row.
    void setButtonsValues(const QVariantMap& criteria) override
    {
        ++restores;
        for (Row& r : list) {
            const int tag = r.controls.number();
            const bool on = criteria.value(criterionFlagKey(tag)).toBool();
            r.check->setState(on ? 1 : 0);
            const QVariantMap s = criteria.value(criterionStructKey(tag)).toMap();
            // For an unticked row or an empty map this block is skipped, and the controls keep the
            // values they had.
            if (on && !s.isEmpty()) {
                if (r.controls.has("popup1") && s.contains("whichItem"))
                    r.controls["popup1"]->selectTag(s.value("whichItem").toInt());
                // The location row has no field1, so its path goes into stringField1; a map
                // without a path empties that label.
                if (tag == 12)
                    r.controls["stringField1"]->setText(s.value("path").toString());
                // This row has a matrix and no popup1, so whichItem selects here; a missing value
                // reads as 0.
                if (tag == 13)
                    r.controls["matrix"]->selectTag(s.value("whichItem").toInt());
                if (r.controls.has("field1") && s.contains("string"))
                    r.controls["field1"]->setText(s.value("string").toString());
            }
            // Comes after the row's state and values are in place; the summary waits until all
            // rows are done.
            updateCriteriaControl(r.check, r.controls);
        }
        updateCriteriaSummary();
    }

    Rows rows;
    QList<Row> list;
    // Keyed by check tag, as makeStandIn() fills it: the bit rate texts are under 1, not 33.
    NamesDict names;
    // Counts calls to setButtonsValues().
    int restores = 0;
};

// The usual stand-ins: Attributes (name, size), Misc (location label,
// location, report group), Music (song name, bit rate), Photo (latitude).
inline StandInPane* makeStandIn(int tag)
{
    // The tag indexes this array before the switch is reached, so it must be 0 to 3.
    static const char* const titles[] = {"Attributes", "Misc", "Music", "Photo"};
    auto* p = new StandInPane(tag, QString::fromLatin1(titles[tag]));
    Rows& m = p->rows;
    switch (tag) {
    case kSBAttributesPane: {
        auto& name = p->add(0, 0, "name");
        name.controls.set("popup1", m.popup(1, {{1, "contains"}, {4, "is"}, {7, "ends with a number"}}))
            .set("field1", m.field("copy"));
        auto& size = p->add(6, 6, "size");
        // The first argument of popup() is a tag, not a position: 3 selects "greater than", the
        // second item.
        size.controls.set("popup1", m.popup(3, {{1, "is"}, {3, "greater than"}, {4, "between"}}))
            .set("field1", m.field("10")).set("field2", m.field(""))
            .set("popup2", m.popup(1, {{1, "KB"}, {2, "MB"}})).set("stringField1", m.label("and"));
        p->names[0] = QVariantMap{{"invalidString", "(no name)"}};
        p->names[1] = QVariantMap{{"MustBeGreater", "a later date"}};
        p->names[6] = QVariantMap{{"ExtraStr", "the %@ is"}, {"invalidNumber", "(no size)"},
                                  {"invalidString", "(no second size)"}, {"MustBeGreater", "a bigger size"}};
        break;
    }
    case kSBMiscPane: {
        auto& label = p->add(0, 10, "location label");
        label.controls.set("popup1", m.popup(1, {{1, "is"}, {2, "is not"}}))
            .set("popup2", m.multi({{0, "Music", false}, {1, "Photos", false}, {3, "Docs", false}}));
        auto& location = p->add(1, 12, "location");
        location.controls.set("popup1", m.popup(1, {{1, "in"}, {2, "not in"}})).set("stringField1", m.label(""))
            .set("check2", m.check(0, "sub-folders included", false));
        location.controls.setMarker("locationsArray", QVariantList());
        auto& report = p->add(3, 13, "items");
        auto* matrix = m.make(CriteriaControl::Kind::Matrix);
        matrix->withItems({{0, "one of each group"}, {1, "all but one of each group"}}, 0);
        report.controls.set("matrix", matrix);
        p->names[0] = QVariantMap{{"invalidString", "(no label)"}, {"ExtraStr", "one of"}};
        p->names[1] = QVariantMap{{"invalidString", "(no location)"}, {"ExtraStr", "or"}};
        p->names[3] = QVariantMap{{"ExtraStr", "report"}};
        break;
    }
    case kSBMusicPane: {
        auto& song = p->add(0, 28, "song name");
        song.controls.set("popup1", m.popup(1, {{1, "contains"}, {4, "is"}})).set("field1", m.field("Love"));
        auto& bitrate = p->add(1, 33, "bit rate");
        bitrate.controls.set("popup1", m.popup(1, {{1, "is"}, {3, "greater than"}})).set("field1", m.field("128"))
            .set("stringField1", m.label("kbps"));
        p->names[0] = QVariantMap{{"invalidString", "(no text)"}};
        p->names[1] = QVariantMap{{"invalidString", "(no bit rate)"}};
        break;
    }
    case kSBPhotoPane: {
        auto& lat = p->add(0, 36, "latitude");
        lat.controls.set("popup1", m.popup(1, {{1, "is"}, {7, "between"}}))
            .set("popup2", m.popup(1, {{1, "N"}, {2, "S"}}));
        for (int i = 1; i <= 6; ++i)
            lat.controls.set(QString("field%1").arg(i), m.field(i == 1 ? "45" : "0"));
        lat.controls.set("stringField1", m.label("°")).set("stringField2", m.label("'"))
            .set("stringField3", m.label("\"")).set("stringField4", m.label("and"));
        for (int i = 1; i <= 3; ++i)
            lat.controls.set(QBZTSBCriteriaSuperview::commonKey(QString("field%1").arg(i)), m.field("0"));
        lat.controls.set(QBZTSBCriteriaSuperview::commonKey("stringField1"), m.label("within"));
        p->names[0] = QVariantMap{{"invalidString", "(no latitude)"}, {"MustBeGreater", "a greater latitude"}};
        break;
    }
    }
    return p;
}

// Registers the stand-ins for the life of the object.
class StandInLoaders {
public:
    explicit StandInLoaders(QList<int> tags = {0, 1, 2, 3})
    {
        // The loader captures tag by value because it can run long after this loop has ended.
        for (int tag : tags)
            RegisterSBPaneLoader(tag, [tag](double width, QBZTSBCriteriaViewCntrl* c) {
                StandInPane* p = makeStandIn(tag);
                p->initializeViewsWithWidth(width, c);
                return p;
            });
    }
    ~StandInLoaders()
    {
        // Covers every tag below kSBPaneCount, not just those passed in, so loaders registered by
        // another live object are replaced with empty ones too.
        for (int tag = 0; tag < kSBPaneCount; ++tag)
            RegisterSBPaneLoader(tag, {});
    }
};

// The cast is unchecked: use it only where the view under this tag came from makeStandIn().
inline StandInPane* pane(QBZTSBCriteriaViewCntrl& c, int tag) { return static_cast<StandInPane*>(c.viewWithTag(tag)); }

} // namespace ferrow::test::sb
