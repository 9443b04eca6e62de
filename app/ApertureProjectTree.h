#pragma once
// The Aperture project picker of the application-library row: the projects
// of the user's Aperture library under one "All Projects" item, each with a
// check box, as an item model for an outline view.
//
// Before Aperture 3 the projects are the ".approject" packages (holding an
// ".apimportgroup") found at any depth below the library folder; from
// Aperture 3 on they are the albums of type "4" of the library's data file
// whose project folder file is not in the Trash. All are listed at one
// level. The library's files are outside input: anything unreadable or of
// the wrong shape is left out, never trusted.
#include <QAbstractItemModel>
#include <QIcon>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace ferrow {

struct ApertureProjectNode {
    QString title;            // shown text ("Root" for the root)
    QIcon icon;
    int check = 0;            // 1 ticked, 0 unticked, -1 mixed
    bool isFolder = false;
    bool isAllItem = false;
    QString name;
    QString path;
    QString projectUuid;      // Aperture 3
    QVariantList keyList;     // Aperture 3
    bool hasKeyList = false;
    ApertureProjectNode* allDict = nullptr;
    ApertureProjectNode* parent = nullptr;
    std::vector<std::unique_ptr<ApertureProjectNode>> child;
};
using ApertureProjectList = std::vector<std::unique_ptr<ApertureProjectNode>>;

class ApertureProjectTree : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ApertureProjectTree(QObject* parent = nullptr);
    ~ApertureProjectTree() override;

    // Builds the tree of the library whose data file is dataFilePath, of the
    // given version number (300 and above: Aperture 3); appPath is the
    // Aperture application, whose icons the items show when it has them.
    void prepareApertureProjects(const QString& dataFilePath, int version, const QString& appPath);
    // The projects below a folder (before Aperture 3).
    static ApertureProjectList iterateDirectoryAtPath(const QString& folder, ApertureProjectNode* allDict,
                                                      const QIcon& icon);
    // YES unless one of the package's entries has the extension "apimportgroup".
    static bool isProjectEmpty(const QString& packagePath);
    // The project folder file reads as a dictionary whose "isInTrash" is not YES.
    static bool isValidProjectWithPath(const QString& path);
    // The projects of an Aperture 3 data file.
    static ApertureProjectList projectForVersionThree(const QString& dataFilePath, ApertureProjectNode* allDict,
                                                      const QIcon& icon);

    bool apertureGatheringIsWorking() const { return gathering_; }
    void waitUntilGatheringDidTerminate() const;

    // The stored choice put back: all, or exactly the projects of records
    // whose "path" is given (the "All Projects" item then mixed).
    void checkApProjectsWithArray(const QVariantList& records, bool allProjects);
    // The current choice.
    bool isAllProjects() const;
    QVariantList apCheckedProjects() const;   // empty when all
    QVariantList apKeyList() const;           // empty when all

    // Ticking or unticking an item as the outline's check column does.
    // Answers false (and beeps) when the last ticked project was unticked.
    bool setItemChecked(ApertureProjectNode* node);
    // The check cells can be changed (Aperture ticked or excluded).
    void setEditable(bool on);
    bool editable() const { return editable_; }

    const ApertureProjectNode* root() const { return root_.get(); }
    ApertureProjectNode* allProjectsItem() const;
    int projectCount() const;
    ApertureProjectNode* nodeFromIndex(const QModelIndex& index) const;

    // The item model: one column, the check box, the icon and the title.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;

private:
    QModelIndex indexOfNode(const ApertureProjectNode* node) const;
    static void appendProjects(const QString& folder, ApertureProjectNode* allDict, const QIcon& icon,
                               ApertureProjectList& out, int depth);
    std::unique_ptr<ApertureProjectNode> root_;
    bool gathering_ = false;
    bool editable_ = false;
};

} // namespace ferrow
