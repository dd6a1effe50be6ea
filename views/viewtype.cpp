/*
 * Maps a view type number to its title label; any unknown value, the wizard type included, gets
 * the generic name.
 */
#include "views/viewtype.h"

QString ViewTypeName(int viewType)
{
    switch (viewType) {
    case MatrixViewType: return QStringLiteral("Matrix View");
    case LineViewType: return QStringLiteral("Line View");
    case TableViewType: return QStringLiteral("Table View");
    default: return QStringLiteral("Switch View");
    }
}
