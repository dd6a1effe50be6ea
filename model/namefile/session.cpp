#include "model/namefile/session.h"

#include <QHash>

#include "model/namefile/store.h"

namespace {

NameFileStore& StoreOf(const QString& fileName)
{
    static QHash<QString, NameFileStore> stores;
    auto it = stores.find(fileName);
    if (it == stores.end())
        it = stores.insert(fileName, NameFileStore(fileName));
    return *it;
}

} // namespace

QList<NameFileRecord> ReadNamesOfSession(const QString& fileName)
{
    return StoreOf(fileName).Records();
}

bool SaveNameChange(const QString& fileName, const NameChange& change)
{
    return StoreOf(fileName).Save(change);
}
