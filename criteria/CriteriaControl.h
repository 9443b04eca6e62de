#pragma once
// The controls of one criterion, as the panes' shared logic sees them.
//
// A criteria pane hands its check boxes, pop-ups, radio groups, fields and
// labels to the writer, the enabling rules and the sentence builder through
// this interface only. The widgets of criteria/ui adapt the real controls;
// PlainControl holds the same state in memory (tests, and panes that build
// their logic before their widgets).
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace ferrow {

class CriteriaControl {
public:
    enum class Kind {
        CheckBox,    // a button with an on/off state
        Disclosure,  // the triangle that opens a criterion's box
        PushButton,
        PopUp,       // items with tags and titles
        Matrix,      // radio cells with tags and titles
        TextField,   // an editable, bordered field
        Label,       // a text field without border: left alone by the enabling
        Box,         // the criterion's box (a container)
        Other        // lists, sliders, steppers
    };

    struct Item {
        int tag = 0;
        QString title;
        bool enabled = true;
        // Multi-select pop-ups: the item's tick (1 on) and the object it
        // stands for (a label basket, a number).
        int state = 0;
        QVariant representedObject = {};
    };

    virtual ~CriteriaControl() = default;

    virtual Kind kind() const = 0;
    // Buttons in the platform's sense: check boxes, triangles, push buttons
    // and pop-ups.
    bool isButton() const;
    bool isTextField() const { return kind() == Kind::TextField || kind() == Kind::Label; }

    virtual int tag() const { return 0; }
    // 1 on, 0 off (a mixed state, if any, is -1).
    virtual int state() const { return 0; }
    virtual void setState(int) {}
    virtual bool isEnabled() const { return true; }
    virtual void setEnabled(bool) {}
    // Text fields only.
    virtual bool isEditable() const { return false; }
    virtual void setEditable(bool) {}
    virtual bool isBordered() const { return kind() == Kind::TextField; }
    virtual void selectText() {}

    // Pop-ups and matrices: the selected item or cell.
    virtual int selectedTag() const { return -1; }
    virtual QString selectedTitle() const { return {}; }
    virtual bool selectedItemEnabled() const { return false; }
    // Selects the item or cell with the tag; false when there is none.
    virtual bool selectTag(int) { return false; }
    virtual QList<Item> items() const { return {}; }
    virtual void setItemEnabled(int /*tag*/, bool) {}
    // Multi-select pop-ups: ticks or unticks the item with the tag.
    virtual void setItemState(int /*tag*/, int /*state*/) {}

    // Fields and labels: the text; buttons and boxes: the title.
    virtual QString text() const { return {}; }
    virtual void setText(const QString&) {}
    virtual QString title() const { return text(); }
    virtual void setTitle(const QString& title) { setText(title); }
    // The hidden second title a check box or cell carries for the sentences.
    virtual QString alternateTitle() const { return {}; }

    virtual bool isHidden() const { return false; }
    virtual void setHidden(bool) {}
    virtual QString toolTip() const { return {}; }
    virtual void setToolTip(const QString&) {}
    // Width in points (boxes and check boxes); a check box's title width.
    virtual double width() const { return 0; }
    virtual void setWidth(double) {}
    // Asks the view to repaint (fields whose editability changed).
    virtual void redraw() {}

    // The control that stands for a missing one: reads as off, empty,
    // disabled; ignores every change.
    static CriteriaControl* none();
};

// A control whose state lives in memory.
class PlainControl : public CriteriaControl {
public:
    explicit PlainControl(Kind kind, int tag = 0);

    Kind kind() const override { return kind_; }
    int tag() const override { return tag_; }
    int state() const override { return state_; }
    void setState(int state) override { state_ = state; }
    bool isEnabled() const override { return enabled_; }
    void setEnabled(bool on) override { enabled_ = on; }
    bool isEditable() const override { return editable_; }
    void setEditable(bool on) override { editable_ = on; }
    void selectText() override { ++selectTextCount; }

    int selectedTag() const override;
    QString selectedTitle() const override;
    bool selectedItemEnabled() const override;
    bool selectTag(int tag) override;
    QList<Item> items() const override { return items_; }
    void setItemEnabled(int tag, bool on) override;
    void setItemState(int tag, int state) override;

    QString text() const override { return text_; }
    void setText(const QString& text) override { text_ = text; }
    QString title() const override { return kind_ == Kind::TextField || kind_ == Kind::Label ? text_ : title_; }
    void setTitle(const QString& title) override;
    QString alternateTitle() const override { return alternateTitle_; }
    bool isHidden() const override { return hidden_; }
    void setHidden(bool on) override { hidden_ = on; }
    QString toolTip() const override { return toolTip_; }
    void setToolTip(const QString& tip) override { toolTip_ = tip; }
    double width() const override { return width_; }
    void setWidth(double width) override { width_ = width; }
    void redraw() override { ++redrawCount; }

    // Set-up.
    PlainControl& withItems(const QList<Item>& items, int selectedTag);
    PlainControl& withTitle(const QString& title, const QString& alternate = {});
    PlainControl& withText(const QString& text) { text_ = text; return *this; }
    PlainControl& withState(int state) { state_ = state; return *this; }
    PlainControl& withWidth(double width) { width_ = width; return *this; }
    PlainControl& withEditable(bool on) { editable_ = on; return *this; }

    int selectTextCount = 0;
    int redrawCount = 0;

private:
    Kind kind_;
    int tag_;
    int state_ = 0;
    bool enabled_ = true;
    bool editable_ = true;
    QList<Item> items_;
    int selected_ = -1;
    QString text_;
    QString title_;
    QString alternateTitle_;
    bool hidden_ = false;
    QString toolTip_;
    double width_ = 0;
};

// One criterion's controls under their role keys ("matrix", "popup1",
// "field1", "check1", "stringField1", ...) plus the marker keys.
class ControlsDict {
public:
    // Keys that name no control the enabling loop touches.
    static const QStringList& markerKeys();

    ControlsDict() = default;
    explicit ControlsDict(int number) { setMarker(QStringLiteral("controlsTag"), number); }

    ControlsDict& set(const QString& key, CriteriaControl* control);
    ControlsDict& setMarker(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // The control under the key; a missing one is CriteriaControl::none().
    CriteriaControl* operator[](const QString& key) const;
    bool has(const QString& key) const { return controls_.contains(key) || markers_.contains(key); }
    const QMap<QString, CriteriaControl*>& controls() const { return controls_; }
    QVariant marker(const QString& key) const { return markers_.value(key); }
    bool markerBool(const QString& key) const { return markers_.value(key).toBool(); }
    // The criterion number ("controlsTag").
    int number() const { return markers_.value(QStringLiteral("controlsTag")).toInt(); }

private:
    QMap<QString, CriteriaControl*> controls_;
    QVariantMap markers_;
};

// One entry of a pane's main views dictionary.
struct MainViews {
    CriteriaControl* triangle = nullptr;
    CriteriaControl* check = nullptr;
    CriteriaControl* box = nullptr;
};
using MainViewsDict = QMap<int, MainViews>;
// Criterion index -> its display texts ("name", "invalidString", ...).
using NamesDict = QMap<int, QVariantMap>;

// What a pane hands to the shared summary and coupling code.
struct PaneDict {
    QList<ControlsDict> allControlsDicts;
    MainViewsDict allMainDictsViews;
    NamesDict allNamesDicts;
    QString name;
    int senderViewTag = 0;
};

// The command dictionaries of the coupling and the enabling.
struct SameUniqueCommand {
    QList<CriteriaControl*> controlsArray;
    int controlsTag = 0;
    bool matrixIsSame = true;
    PaneDict allDictionaryControls;
};
struct EnableCommand {
    QList<CriteriaControl*> controlsArray;
    QList<CriteriaControl*> alternateControlsArray;
    int controlsTag = 0;
    bool enable = true;
    PaneDict allDictionaryControls;
};

} // namespace ferrow
