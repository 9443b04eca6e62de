#pragma once
// The sub-location browser's tree: the folders and files of a location, one
// folder level at a time, read with the engine's folder listing (sorted
// without regard to case, in batches of 56).
//
// Invisible items (a leading "." or the Finder flag 0x4000) come only with
// show-invisibles. Packages and applications are files, an application's
// ".app" dropped from its name. Excluded items and the items directly in an
// excluded folder are left out; vanished entries are skipped.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ferrow {

class QBZTLocationFileSystem {
public:
    QString name;        // as shown
    QString path;        // absolute
    bool isFolder = false;
    bool isInvisible = false;
    QImage image;        // the item's icon, set when the row is first shown

    // The items of one folder level.
    static std::vector<QBZTLocationFileSystem> listFolder(const QString& folder, const QStringList& excluded,
                                                         bool showInvisibles);
};

// A node of the tree: its data, its parent and its children, listed on first
// request and dropped when the node collapses.
class QBZTLocationTreeNode {
public:
    QBZTLocationTreeNode(QBZTLocationFileSystem data, QBZTLocationTreeNode* parent)
        : data_(std::move(data)), parent_(parent) {}

    const QBZTLocationFileSystem& nodeData() const { return data_; }
    void setImage(const QImage& image) { data_.image = image; }
    QBZTLocationTreeNode* nodeParent() const { return parent_; }
    // Lists the folder when its children were not listed yet.
    int numberOfChildren(const QStringList& excluded, bool showInvisibles);
    QBZTLocationTreeNode* childAtIndex(int i) const;
    // The children listed so far (no listing).
    int childCount() const { return int(children_.size()); }
    int indexOfChild(const QBZTLocationTreeNode* child) const;
    bool isListed() const { return listed_; }
    // Forgets the children (a collapse), so the next request lists anew.
    void removeAllChildren();
    // The two halves of it: the children go; the next request lists anew.
    void clearChildren() { children_.clear(); }
    void markUnlisted() { listed_ = false; }
    void markListed() { listed_ = true; }
    // Takes the children of another node (listed apart), appended.
    void adoptChildren(QBZTLocationTreeNode& other);
    bool removeChild(const QBZTLocationTreeNode* child);
    // Appends one item (a smart folder's result), described from the disk;
    // an item that vanished is skipped.
    void appendItem(const QString& path);

private:
    QBZTLocationFileSystem data_;
    QBZTLocationTreeNode* parent_ = nullptr;
    std::vector<std::unique_ptr<QBZTLocationTreeNode>> children_;
    bool listed_ = false;
};

// Whether path, or the folder that holds it, is one of the exclusions
// (tilde expanded).
bool PathOrParentIsExcluded(const QString& path, const QStringList& excluded);

} // namespace ferrow
