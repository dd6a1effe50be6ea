/*
 * Maps a version string to the product style that labels and titles use; an empty string reads as
 * Plain.
 */
#include "model/versionstyle.h"

VersionStyle StyleOfVersion(const QString& versionString)
{
    if (versionString.contains(QLatin1String("dim=<")))
        return VersionStyle::Dim;
    if (versionString.contains(QLatin1String("$$in:")) && versionString.contains(QLatin1String("$$out:")))
        return VersionStyle::InOut;
    return VersionStyle::Plain;
}
