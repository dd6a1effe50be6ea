// The views' connection pictures told apart by their pixels: an icon is
// named after the picture data it shows, so a menu item with the wrong
// picture is caught even when it carries one of the shared icon objects.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <vector>

#include "views/viewpictures.h"

namespace connectionpictures {

inline QImage Normalised(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The picture made from its data, as the views show it.
inline QImage PictureOf(const char* const* xpm)
{
    return Normalised(QImage(xpm));
}

// True when the icon, at the picture's own size, has exactly its pixels.
inline bool Shows(const QIcon& icon, const QImage& picture)
{
    return !icon.isNull() && Normalised(icon.pixmap(picture.size()).toImage()) == picture;
}

// "both", "kvm", "audio", "allboth", "allkvm" or "allaudio"; empty for no
// icon and "?" for any other picture.
inline QString PictureName(const QIcon& icon)
{
    struct Known {
        QImage picture;
        QString name;
    };
    static const std::vector<Known> known = {
        {PictureOf(ViewPictures::connectBothXpm), QStringLiteral("both")},
        {PictureOf(ViewPictures::connectKvmXpm), QStringLiteral("kvm")},
        {PictureOf(ViewPictures::connectAudioXpm), QStringLiteral("audio")},
        {PictureOf(ViewPictures::connectAllBothXpm), QStringLiteral("allboth")},
        {PictureOf(ViewPictures::connectAllKvmXpm), QStringLiteral("allkvm")},
        {PictureOf(ViewPictures::connectAllAudioXpm), QStringLiteral("allaudio")},
    };
    if (icon.isNull())
        return QString();
    for (const Known& k : known) {
        if (Shows(icon, k.picture))
            return k.name;
    }
    return QStringLiteral("?");
}

}  // namespace connectionpictures
