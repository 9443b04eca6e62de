#include "TestSupport.h"

#include "smartbaskets/QBZTSBCriteriaViewCntrl.h"
#include "smartbaskets/QBZTSBMiscView.h"
#include "smartbaskets/QBZTSBMusicView.h"

#include <gtest/gtest.h>

#include <QTextDocument>

using namespace ferrow;

// The four panes made by their loaders inside the panel's view controller:
// restored together, collected together, described in the summary.
TEST(SBPanesInPanel, LoadedPanesRestoreCollectAndDescribe)
{
    RegisterSmartBasketPanes();
    QObject window;
    QBZTSBCriteriaViewCntrl vc(nullptr, &window);
    vc.awakeFromNib();
    ASSERT_TRUE(qobject_cast<QBZTSBMusicView*>(vc.musicView()));
    ASSERT_TRUE(qobject_cast<QBZTSBMiscView*>(vc.miscView()));
    QVariantMap criteria = QBZTSBCriteriaViewCntrl::emptyCriteria();
    criteria.insert("isArtist", true);
    criteria.insert("artistStruct", QVariantMap{{"whichItem", 1}, {"string", "Bach"}});
    criteria.insert("isOrientation", true);
    criteria.insert("orientationStruct", QVariantMap{{"whichItem", 1}, {"whichItem2", 2}});
    vc.setControlsValueFromCriteria(criteria);
    const QVariantMap collected = vc.collectCriteria();
    EXPECT_EQ(collected.value("artistStruct").toMap().value("string").toString(), "Bach");
    EXPECT_TRUE(collected.value("isOrientation").toBool());
    EXPECT_FALSE(collected.value("isName").toBool());
    EXPECT_FALSE(collected.contains("isiPodIsIn"));
    EXPECT_TRUE(vc.hasSummary());
    EXPECT_TRUE(vc.descriptionText()->toPlainText().contains("Bach")) << vc.descriptionText()->toPlainText().toStdString();
    for (int tag = 0; tag < kSBPaneCount; ++tag)
        RegisterSBPaneLoader(tag, {});
}
