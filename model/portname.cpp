/*
 * Holds a port's name and returns it exactly as it was set.
 */
#include "model/portname.h"

QString NameObj::GetName() const { return m_name; }

NameObj& NameObj::SetName(const QString& name)
{
    m_name = name;
    return *this;
}
