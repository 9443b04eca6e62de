#pragma once
// One sample of every shared widget and box, at either basket size, for the
// gallery program and for checking how they draw.
#include <QList>
#include <QString>
#include <QWidget>

namespace ferrow {

struct GalleryItem {
    QString name;
    QWidget* widget = nullptr;
};

class WidgetGallery : public QWidget {
    Q_OBJECT
public:
    // smallBaskets: the look of the "Basket Size" preference set to YES.
    explicit WidgetGallery(bool smallBaskets, QWidget* parent = nullptr);
    ~WidgetGallery() override;

    const QList<GalleryItem>& items() const { return items_; }
    bool smallBaskets() const { return small_; }

    // Grabs every sample of both sizes into dir as <name>_<size>.png; answers
    // the paths written (empty when dir cannot be made).
    static QStringList writeShots(const QString& dir);

private:
    void add(const QString& name, QWidget* w);
    QList<GalleryItem> items_;
    bool small_;
    class ActiveDelegate;
    ActiveDelegate* delegate_;
};

} // namespace ferrow
