// The photo criteria of a search: date taken, location taken, pixel size and
// camera model, tested on the item's EXIF record.
#include "engine/QBZTSearchController.h"
#include "foundation/QBDateUtilities.h"

#include <cmath>

namespace ferrow {

namespace {

// Filled by position in checkForExif, so the order of the fields must match the braces there. The
// first flag set, in this order, decides; with none set the value passes.
struct RangeOperators {
    bool is, less, greater, between, notBetween;
};

// A coordinate against its criterion: strict bounds moved outward by the
// tolerance; "is" with no tolerance matches the equal value.
bool passesCoordinate(double v, double l, double b, double t, const RangeOperators& op)
{
    // With l = 48.5 and t = 0.1, values between 48.4 and 48.6 match. With t = 0 that open range is
    // empty, hence the separate test for equality.
    if (op.is)
        return (l - t < v && v < l + t) || v == l;
    if (op.less)
        return v < l + t;
    if (op.greater)
        return v > l - t;
    if (op.between)
        return l - t < v && v < b + t;
    // Strict as well, so a value exactly on an outer bound, such as v == l with no tolerance,
    // fails both this test and "between".
    if (op.notBetween)
        return v < l - t || v > b + t;
    return true;
}

// Unlike coordinates, pixels have no tolerance and "between" includes both ends: 800 to 1200
// accepts 800 and 1200, and "not between" is its exact opposite.
bool passesPixels(qint32 p, qint32 n, qint32 m, const RangeOperators& op)
{
    if (op.is)
        return p == n;
    if (op.less)
        return p < n;
    if (op.greater)
        return p > n;
    if (op.between)
        return n <= p && p <= m;
    if (op.notBetween)
        return p < n || p > m;
    return true;
}

} // namespace

// The groups below are joined by "and": the first that fails rejects the item. A value that a
// criterion needs but the record lacks is a failure too.
bool QBZTSearchController::checkForExif(const SearchItemInfo* item) const
{
    const QBZTSearchCriteria* c = criteria();
    // Comes before the test of the criteria, so an item without an EXIF record fails even when no
    // criteria are set.
    if (!item || !item->exifInfo())
        return false;
    if (!c)
        return true;
    const ExifInfo& exif = *item->exifInfo();

    // 1. Date taken, by whole days. A date whose text could not be read lets
    // no image through.
    if (c->isTakenDateInvalid())
        return false;
    if (c->isDateTaken()) {
        // 0 stands for no date; without this test it would count as a very early day and pass
        // "before".
        if (exif.dateTaken == 0)
            return false;
        // The stored time is converted first, because the comparisons below, "is" above all, need
        // d on the same scale as the criterion's values.
        const qint64 d = QBDateUtilities::sharedControl().convertDateOfCurrFile(exif.dateTaken);
        const qint64 m = c->takenSecs();
        const qint64 b = c->takenBetweenSecs();
        bool ok = true;
        if (c->isDateTakenIs() || c->isDateTakenToday() || c->isDateTakenYesterday())
            ok = d == m;
        else if (c->isDateTakenBefore())
            ok = d < m;
        else if (c->isDateTakenAfter())
            ok = d > m;
        else if (c->isDateTakenBetween())
            ok = m <= d && d <= b;
        else if (c->isDateTakenNotBetween())
            ok = d < m || d > b;
        else if (c->isDateTakenNot())
            ok = d != m;
        if (!ok)
            return false;
    } else if ((c->isSameDateTaken() || c->isUniqueDateTaken()) && exif.dateTaken == 0) {
        // Same and unique searches set no value to test here, but an image without a date has
        // nothing to be compared by.
        return false;
    }

    // 2. Location taken. Values are degrees without sign; the hemisphere is
    // the reference letter, which must be the criterion's own.
    const double t = c->locationTolerance();
    if (c->isLocationTaken()) {
        if (c->isLatitudeLocation()) {
            // Without the letters, 33.9 south and 33.9 north would look alike, since only the size
            // of the number is compared below.
            if (exif.latitudeRef.isEmpty() || exif.latitudeRef != c->latitudeRef())
                return false;
            if (!passesCoordinate(std::fabs(exif.latitude), c->latitude(), c->latitudeBetween(), t,
                                  {c->isLatitudeIs(), c->isLatitudeLess(), c->isLatitudeGreater(),
                                   c->isLatitudeBetween(), c->isLatitudeNotBetween()}))
                return false;
        }
        // Tested in addition to the latitude: when both are asked for, both must pass.
        if (c->isLongitudeLocation()) {
            if (exif.longitudeRef.isEmpty() || exif.longitudeRef != c->longitudeRef())
                return false;
            if (!passesCoordinate(std::fabs(exif.longitude), c->longitude(), c->longitudeBetween(), t,
                                  {c->isLongitudeIs(), c->isLongitudeLess(), c->isLongitudeGreater(),
                                   c->isLongitudeBetween(), c->isLongitudeNotBetween()}))
                return false;
        }
    } else if ((c->isSameLocationTaken() || c->isUniqueLocationTaken())
               && (exif.latitudeRef.isEmpty() || exif.longitudeRef.isEmpty())) {
        // One missing letter is enough to reject, as half a position cannot be compared.
        return false;
    }

    // 3. Pixel size: one operator for both dimensions.
    if (c->isPixelsSize()) {
        const RangeOperators op{c->isPixelsIs(), c->isPixelsLess(), c->isPixelsGreater(), c->isPixelsBetween(),
                                c->isPixelsNotBetween()};
        if (c->isPixelsWidthSize()) {
            // A width of 0 counts as unknown; otherwise it would pass every "less than" with a
            // positive limit.
            if (exif.width == 0 || !passesPixels(exif.width, c->pixelsWidth(), c->pixelsBetWidth(), op))
                return false;
        }
        if (c->isPixelsHeightSize()) {
            if (exif.height == 0 || !passesPixels(exif.height, c->pixelsHeight(), c->pixelsBetHeight(), op))
                return false;
        }
    }

    // 4. Camera model: every entry of the list must satisfy the operator.
    if (c->isCameraModel()) {
        // Rejects before the operator is looked at, so an image without a model fails "is not" and
        // "doesn't contain" too.
        if (exif.camera.isEmpty())
            return false;
        const QString& cam = exif.camera;
        // For "contains", the entries "Alpha" and "10" accept "Alpha 10" but not "Alpha 20". For
        // "is not", the model must differ from each entry. An empty list accepts any model that is
        // present.
        for (const QString& entry : c->cameraMakeModel()) {
            bool ok = true;
            if (c->isCameraModelContains())
                ok = cam.contains(entry, Qt::CaseInsensitive);
            else if (c->isCameraModelStart())
                ok = entry.size() <= cam.size() && cam.startsWith(entry, Qt::CaseInsensitive);
            else if (c->isCameraModelEnd())
                ok = entry.size() <= cam.size() && cam.endsWith(entry, Qt::CaseInsensitive);
            else if (c->isCameraModelIs())
                ok = cam.compare(entry, Qt::CaseInsensitive) == 0;
            else if (c->isCameraModelIsNot())
                ok = cam.compare(entry, Qt::CaseInsensitive) != 0;
            else if (c->isCameraModelDoesntContain())
                ok = !cam.contains(entry, Qt::CaseInsensitive);
            if (!ok)
                return false;
        }
    } else if ((c->isSameCameraModel() || c->isUniqueCameraModel()) && exif.camera.isEmpty()) {
        return false;
    }
    return true;
}

} // namespace ferrow
